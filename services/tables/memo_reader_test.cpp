/*
 * Checks the memo reader against small files built in memory, written to a temporary directory and
 * opened through opened(). One test reads well-formed memos of the three forms, one expects the
 * matching problem for a bad block, length or missing end, and one calls memo_field_block()
 * directly, with no file at all.
 */
#include "services/tables/memo_reader.h"

#include <gtest/gtest.h>

#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

using util::little_endian_bytes;

// Every call writes M.MEM anew, so a test is done with one reader before it opens the next in the
// same directory.
MemoReader opened(const testing::TempDir& dir, std::string_view bytes, MemoForm form) {
  dir.write("M.MEM", bytes);
  MemoReader r;
  EXPECT_TRUE(r.open(dir / "M.MEM", form).ok());
  return r;
}

TEST(MemoReader, ReadsEachFormWithoutItsFill) {
  testing::TempDir dir;
  std::string dbase3(512, '\0');
  dbase3 += "first memo\x1A\x1A";
  // The fill brings the file to 1024 bytes, so the second memo starts exactly at block 2 of 512
  // bytes.
  dbase3.resize(1024, '\0');
  dbase3 += "second\r\nline\x1A";
  const MemoReader d3 = opened(dir, dbase3, MemoForm::kDbase3);
  EXPECT_EQ(d3.read(1).text, "first memo");
  EXPECT_EQ(d3.read(2).text, "second\r\nline");

  // The length counts the 8 bytes before the text: a memo that fills its block ends there.
  const std::string full(56, 'a');
  const MemoReader d4 = opened(dir, testing::dbase4_memo_bytes({full, "two"}, 64), MemoForm::kDbase4);
  EXPECT_EQ(d4.block_size(), 64u);
  EXPECT_EQ(d4.read(1).text, full);
  EXPECT_EQ(d4.read(2).text, "two");

  std::vector<std::uint32_t> at;
  const MemoReader fox = opened(dir, testing::foxpro_memo_bytes({"FoxPro \x1A memo", "x"}, 64, at), MemoForm::kFoxPro);
  EXPECT_EQ(at[0], 8u);
  // The length alone ends a FoxPro memo, so an end byte inside the text is kept.
  EXPECT_EQ(fox.read(at[0]).text, "FoxPro \x1A memo");
  EXPECT_EQ(fox.read(at[1]).text, "x");
  EXPECT_EQ(fox.read(0).text, "");
  EXPECT_EQ(fox.read(0).problem, MemoProblem::kNone);
}

TEST(MemoReader, NamesWhatIsWrongWithAMemo) {
  testing::TempDir dir;
  std::string no_end(512, '\0');
  no_end += "runs to the end";
  std::vector<std::uint32_t> at;
  std::string fox = testing::foxpro_memo_bytes({"abc"}, 64, at);
  // The length follows the 4 type bytes, high byte first: 00 00 10 00 is 0x1000.
  fox.replace(at[0] * 64 + 4, 4, std::string("\0\0\x10\0", 4));  // 4096 bytes claimed
  std::string d4 = testing::dbase4_memo_bytes({"abc"}, 512);
  d4.replace(512 + 4, 4, little_endian_bytes(100000, 4));
  struct Case {
    const char* what;
    std::string bytes;
    MemoForm form;
    std::uint32_t block;
    MemoProblem problem;
  };
  // Block 3 of the FoxPro file starts at 3 * 64 = 192, still inside the 512-byte header.
  const Case kCases[] = {
      {"dBASE III past the end", no_end, MemoForm::kDbase3, 5, MemoProblem::kPastEnd},
      {"dBASE III without an end", no_end, MemoForm::kDbase3, 1, MemoProblem::kNoEnd},
      {"FoxPro into the header", fox, MemoForm::kFoxPro, 3, MemoProblem::kInHeader},
      {"FoxPro length past the end", fox, MemoForm::kFoxPro, at[0], MemoProblem::kNoEnd},
      {"dBASE IV length past the end", d4, MemoForm::kDbase4, 1, MemoProblem::kNoEnd},
      {"dBASE IV 4 billion blocks", d4, MemoForm::kDbase4, 0xFFFFFFFFu, MemoProblem::kPastEnd},
  };
  for (const auto& c : kCases) {
    const MemoReader r = opened(dir, c.bytes, c.form);
    EXPECT_EQ(r.read(c.block).problem, c.problem) << c.what;
  }
}

TEST(MemoReader, PointersAreDigitsOrVisualFoxProBinary) {
  EXPECT_EQ(memo_field_block(little_endian_bytes(300, 4), true), 300u);
  EXPECT_EQ(memo_field_block("       300", false), 300u);
  EXPECT_EQ(memo_field_block("          ", false), 0u);
  EXPECT_EQ(memo_field_block("4294967295", false), 4294967295u);
  // One above the largest 32-bit number is refused; wrapped round, it would be 0 and pass for no
  // memo.
  EXPECT_EQ(memo_field_block("4294967296", false), std::nullopt);
  EXPECT_EQ(memo_field_block("   12 3   ", false), std::nullopt);
  EXPECT_EQ(memo_field_block("    12abc ", false), std::nullopt);
}

}  // namespace
}  // namespace tarsel::tables
