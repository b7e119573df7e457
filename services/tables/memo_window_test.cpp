#include "services/tables/memo_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"

namespace tarsel::tables {
namespace {

constexpr std::size_t kMemoFileSize = 2 << 20;
constexpr MemoWindow::Sizes kSizes{std::size_t{64} << 10, std::size_t{1} << 10};

struct WindowCase {
  const char* what;
  std::vector<std::uint64_t> starts;  // in the order the pass asks for them
  std::size_t reads;
};

// Memos 2 KB apart (kSizes' windows take 31 of them), at a start S.
std::vector<std::uint64_t> close_together(std::uint64_t s, int count, bool falling = false) {
  std::vector<std::uint64_t> starts;
  for (int i = 0; i < count; ++i) starts.push_back(s + 2048 * static_cast<std::uint64_t>(falling ? count - 1 - i : i));
  return starts;
}

std::vector<std::uint64_t> interleaved(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < a.size(); ++i) out.insert(out.end(), {a[i], b[i]});
  return out;
}

const WindowCase kWindowCases[] = {
    {"memos in record order", close_together(512, 20), 1},
    {"memos in falling order", close_together(512, 20, true), 1},
    {"the memos of two fields, each field's written after the other's",
     interleaved(close_together(512, 20), close_together(1 << 20, 20)), 2},
    {"more memos than one window holds", close_together(512, 40), 2},
    {"a memo far from the others", [] {
       std::vector<std::uint64_t> s = close_together(512, 20);
       s.insert(s.begin() + 10, kMemoFileSize - 100);
       return s;
     }(), 2},
    {"memos in as many places as there are buffers, asked in turn",
     interleaved(interleaved(close_together(512, 4), close_together(300 << 10, 4)),
                 interleaved(close_together(600 << 10, 4), close_together(900 << 10, 4))),
     4},
};

// Each window read gives the file's bytes from the offset asked for on, at
// least as many as asked for (up to the file's end); the memos planned
// together come in as few reads as their windows take, whatever their order.
TEST(MemoWindowTest, ThePlannedMemosComeInFewReadsAsTheFileHoldsThem) {
  testing::TempDir dir;
  std::string memo(kMemoFileSize, '\0');
  for (std::size_t i = 0; i < memo.size(); ++i) memo[i] = static_cast<char>(i % 251 + i / 4096);
  dir.write("CAT.DBF", testing::foreign_table_bytes({0x83, 0, {{"NOTES", 'M', 10, 0, 0}}, {" " + std::string(10, ' ')}}));
  dir.write("CAT.DBT", memo);
  Table table;
  ASSERT_TRUE(table.open(dir / "CAT.DBF", dir / "CAT.DBT").ok());
  for (const WindowCase& c : kWindowCases) {
    MemoWindow window(table, kSizes);
    std::vector<std::uint64_t> planned = c.starts;
    window.plan(planned);
    for (const std::uint64_t start : c.starts) {
      const std::optional<std::string_view> bytes = window.from(start, 300);
      ASSERT_TRUE(bytes) << c.what;
      EXPECT_GE(bytes->size(), std::min<std::uint64_t>(300, kMemoFileSize - start)) << c.what;
      EXPECT_EQ(*bytes, std::string_view(memo).substr(start, bytes->size())) << c.what << ", at " << start;
    }
    EXPECT_EQ(window.reads(), c.reads) << c.what;
  }
}

}  // namespace
}  // namespace tarsel::tables
