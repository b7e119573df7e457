#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/tables/dbf_memo.h"
#include "tests/support/temp_dir.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

struct Memo {
  std::uint32_t block;
  std::string text;
};

// Memos far apart are read from the file and near ones through the map;
// in any order each read gives the memo's text, and so does a read again.
void expect_texts(const std::filesystem::path& file, MemoForm form, const std::vector<Memo>& memos,
                  const std::vector<std::size_t>& order) {
  MemoFile memo;
  ASSERT_TRUE(memo.open(file, form).ok());
  std::vector<std::string_view> first_reads;
  for (std::size_t i : order) {
    const std::string_view t = memo.text(memos[i].block);
    EXPECT_EQ(t, memos[i].text) << "memo at block " << memos[i].block;
    first_reads.push_back(t);
  }
  // The last few views stay valid while no more than kRecentMemos are read.
  for (std::size_t k = order.size() > 3 ? order.size() - 3 : 0; k < order.size(); ++k)
    EXPECT_EQ(first_reads[k], memos[order[k]].text);
}

TEST(MemoReadsTest, PlainMemosInAnyOrder) {
  testing::TempDir dir;
  const std::vector<Memo> memos = {{1, "short"},
                                   {2, std::string(700, 'n')},
                                   {3000, std::string(5000, 'L')},  // past the first read
                                   {6000, "at the end, with no end mark"}};
  std::string dbt = MemoFile::header_block(6001);
  dbt.resize(6000 * 512, '\0');
  for (const Memo& m : memos) {
    std::string bytes = m.block == 6000 ? m.text : MemoFile::encode(m.text);
    if (dbt.size() < m.block * 512 + bytes.size()) dbt.resize(m.block * 512 + bytes.size(), '\0');
    dbt.replace(m.block * 512, bytes.size(), bytes);
  }
  dir.write("M.DBT", dbt);
  expect_texts(dir / "M.DBT", MemoForm::kDbase3, memos, {2, 0, 1, 3, 2, 0, 3, 1, 0, 1, 2, 3});
}

TEST(MemoReadsTest, LengthPrefixedMemosInAnyOrder) {
  testing::TempDir dir;
  constexpr std::uint32_t kBlock = 64;
  std::string dbt(kBlock, '\0');
  dbt[20] = static_cast<char>(kBlock);
  const std::vector<Memo> memos = {
      {1, "first"}, {2000, std::string(3000, 'p')}, {4000, "cut short by the end of the file"}};
  for (const Memo& m : memos) {
    std::string b = "\xFF\xFF\x08";
    b += '\0';
    b += std::string(4, '\0');
    // The last memo claims more bytes than the file holds.
    util::put_le32(&b[4], static_cast<std::uint32_t>(m.text.size() + 8 + (m.block == 4000 ? 100 : 0)));
    b += m.text;
    if (dbt.size() < m.block * kBlock + b.size()) dbt.resize(m.block * kBlock + b.size(), '\0');
    dbt.replace(m.block * kBlock, b.size(), b);
  }
  dir.write("P.DBT", dbt);
  expect_texts(dir / "P.DBT", MemoForm::kDbase4, memos, {2, 0, 1, 2, 1, 0, 0, 2});
}

}  // namespace
}  // namespace tarsel::tables
