// The memo forms as the table, the converter and its damage report read
// them: one rule for each, and no memo longer than the cap.
#include "services/tables/memo_format.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "services/tables/dbf_memo.h"
#include "services/tables/memo_reader.h"
#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

using util::little_endian_bytes;

struct ReadCopy {
  std::string text;
  MemoProblem problem;
};

// The memo at `block` as the program's tables read it (from far away and
// through the map) and as the converter does; all three must agree.
ReadCopy read_everywhere(const std::filesystem::path& file, MemoForm form, std::uint32_t block) {
  MemoFile table_memo;
  MemoReader converter_memo;
  EXPECT_TRUE(table_memo.open(file, form).ok());
  EXPECT_TRUE(converter_memo.open(file, form).ok());
  const MemoRead read = converter_memo.read(block);
  EXPECT_EQ(table_memo.text_in_map(block), read.text);
  (void)table_memo.text(0xFFFF);  // far from what follows: the next read comes from the file
  EXPECT_EQ(table_memo.text(block), read.text);
  return {std::string(read.text), read.problem};
}

TEST(MemoFormat, ADbase4MemoEndsBeforeTheEndBytesItsLengthCounts) {
  testing::TempDir dir;
  std::string dbt = testing::dbase4_memo_bytes({"hello\x1A\x1A"}, 512);
  dir.write("M.DBT", dbt);
  const ReadCopy read = read_everywhere(dir / "M.DBT", MemoForm::kDbase4, 1);
  EXPECT_EQ(read.text, "hello");
  EXPECT_EQ(read.problem, MemoProblem::kNone);
}

TEST(MemoFormat, DigitsWithABlankBetweenThemAreNoBlockNumber) {
  EXPECT_EQ(memo_field_block("   12 3   ", false), std::nullopt);
  EXPECT_EQ(memo_field_block("  0 12    ", false), std::nullopt);
  EXPECT_EQ(memo_field_block("       123", false), 123u);
  EXPECT_EQ(memo_field_block("123       ", false), 123u);
  EXPECT_EQ(memo_field_block(std::string("\0\0\0\0\0\0\0\0\0\0", 10), false), 0u);
}

struct CapCase {
  const char* what;
  MemoForm form;
  std::string memo;  // the bytes at block 1, after a 512-byte header
  std::size_t text_size;
  MemoProblem problem;
};

std::string counted(std::string_view mark, std::uint64_t length, std::size_t bytes, bool big_endian) {
  std::string start(mark);
  std::string n = little_endian_bytes(length, 4);
  if (big_endian) n = std::string(n.rbegin(), n.rend());
  return start + n + std::string(bytes, 'x');
}

TEST(MemoFormat, NoMemoIsReadPastTheCap) {
  const std::string at_cap = std::string(kMemoCap, 'x') + "\x1A";
  const std::string past_cap(kMemoCap + 5000, 'x');
  const std::string mark("\xFF\xFF\x08\x00", 4);
  const std::string fox_type("\0\0\0\1", 4);
  const CapCase kCases[] = {
      {"dBASE III, as long as the cap", MemoForm::kDbase3, at_cap, kMemoCap, MemoProblem::kNone},
      {"dBASE III, longer", MemoForm::kDbase3, past_cap, kMemoCap, MemoProblem::kCut},
      {"dBASE III, longer and ended", MemoForm::kDbase3, past_cap + "\x1A", kMemoCap, MemoProblem::kCut},
      {"dBASE IV, as long as the cap", MemoForm::kDbase4, counted(mark, kMemoCap + 8, kMemoCap, false), kMemoCap,
       MemoProblem::kNone},
      {"dBASE IV, longer", MemoForm::kDbase4, counted(mark, kMemoCap + 9, kMemoCap + 1, false), kMemoCap,
       MemoProblem::kCut},
      {"dBASE IV, 4 GB claimed", MemoForm::kDbase4, counted(mark, 0xFFFFFFFFu, 100, false), 100,
       MemoProblem::kNoEnd},
      {"FoxPro, longer", MemoForm::kFoxPro, counted(fox_type, kMemoCap + 1, kMemoCap + 1, true), kMemoCap,
       MemoProblem::kCut},
      {"FoxPro, as long as the cap", MemoForm::kFoxPro, counted(fox_type, kMemoCap, kMemoCap, true), kMemoCap,
       MemoProblem::kNone},
  };
  testing::TempDir dir;
  for (const CapCase& c : kCases) {
    std::string file(512, '\0');
    if (c.form == MemoForm::kFoxPro) file[7] = 64;  // 64-byte blocks: block 8 is the first after the header
    file += c.memo;
    dir.write("M.MEM", file);
    const ReadCopy read = read_everywhere(dir / "M.MEM", c.form, c.form == MemoForm::kFoxPro ? 8 : 1);
    EXPECT_EQ(read.text.size(), c.text_size) << c.what;
    EXPECT_EQ(read.problem, c.problem) << c.what;
  }
}

long peak_resident_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A memo file that is a hole of 256 MB without an end byte, two memos in it.
TEST(MemoFormat, AMemoFileOfAHoleWithoutEndCostsTheCapNotTheFile) {
  testing::TempDir dir;
  const auto path = dir / "HOLE.DBT";
  dir.write("HOLE.DBT", MemoFile::header_block(1));
  ASSERT_EQ(::truncate(path.c_str(), off_t{256} << 20), 0);
  const long before = peak_resident_kb();
  for (MemoForm form : {MemoForm::kDbase3, MemoForm::kDbase4}) {
    MemoFile memo;
    ASSERT_TRUE(memo.open(path, form).ok());
    for (std::uint32_t block : {400000u, 1u, 200000u, 1u}) {
      const std::string_view text = memo.text(block);
      EXPECT_EQ(text.size(), kMemoCap) << block;  // a hole: zeros, no end byte
      EXPECT_LE(memo.recent_bytes(), MemoFile::kRecentBytes + kMemoCap);
    }
    EXPECT_EQ(memo.read_in_map(1).problem, MemoProblem::kCut);
  }
  EXPECT_LT(peak_resident_kb() - before, 64 * 1024);
}

// Far memos of the cap's length each: the recent ones keep no more than
// their bytes allow, however many there are.
TEST(MemoFormat, TheRecentMemosAreBoundedInBytes) {
  testing::TempDir dir;
  std::string dbt = MemoFile::header_block(1);
  const std::uint32_t blocks_per_memo = static_cast<std::uint32_t>(kMemoCap / 512) + 1;  // the text, two end bytes, the fill
  for (int i = 0; i < 6; ++i) dbt += MemoFile::encode(std::string(kMemoCap, static_cast<char>('a' + i)));
  dir.write("BIG.DBT", dbt);
  MemoFile memo;
  ASSERT_TRUE(memo.open(dir / "BIG.DBT", MemoForm::kDbase3).ok());
  for (std::uint32_t i = 6; i-- > 0;) {
    const std::string_view text = memo.text(1 + i * blocks_per_memo);
    ASSERT_EQ(text.size(), kMemoCap);
    EXPECT_EQ(text[0], static_cast<char>('a' + i));
  }
  EXPECT_LE(memo.recent_bytes(), MemoFile::kRecentBytes + kMemoCap);
}

}  // namespace
}  // namespace tarsel::tables
