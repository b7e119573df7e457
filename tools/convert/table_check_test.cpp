/*
 * Writes small tables to a temporary directory, opens them with open_source and compares the whole
 * report of check_table with the expected text. report_of stands between the two: it catches what
 * check_table writes to a FILE and hands back the problem count beside the text. One table holds
 * damaged values and the other is sound.
 */
#include "tools/convert/table_check.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"

namespace tarsel::convert {
namespace {

using tables::DbfField;

std::string report_of(const SourceTable& source, std::uint64_t& problems) {
  std::FILE* out = std::tmpfile();
  problems = check_table(source, out, platform::VisibleForm{});
  // Without going back to the start, the reads would begin where the report ended.
  std::rewind(out);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  std::fclose(out);
  return text;
}

TEST(TableCheck, EachDamagedValueIsALineWithItsRecordAndField) {
  testing::TempDir dir;
  testing::ForeignTable t;
  t.fields = {DbfField{"N", 'N', 5, 1, 0}, DbfField{"D", 'D', 8, 0, 0}, DbfField{"L", 'L', 1, 0, 0}};
  // A record is its deleted mark, then N in 5 bytes, D in 8 and L in 1: the second splits into X,
  // "  2.5", 20240230 (30 February) and F. The fourth is deleted, with a blank date and ? as its
  // logical, and adds no line.
  t.records = {"   1.520240101T", "X  2.520240230F", " **.**20240101Z", "*  3.5        ?"};
  dir.write("T.DBF", testing::foreign_table_bytes(t));
  SourceTable source;
  std::string error;
  ASSERT_TRUE(open_source((dir / "T.DBF").string(), source, error)) << error;
  std::uint64_t problems = 0;
  const std::string report = report_of(source, problems);
  const std::string shown = (dir / "T.DBF").string() + ": ";
  EXPECT_EQ(report, shown + "record 2: deleted mark 58h is neither blank nor *\n" +
                        shown + "record 2, field D: date not in dBASE form\n" +
                        shown + "record 3, field N: number not in dBASE form\n" +
                        shown + "record 3, field L: logical not T, F, Y, N or ?\n" +
                        shown + "damaged, 4 problems\n");
  EXPECT_EQ(problems, 4u);
}

TEST(TableCheck, ASoundTableIsReportedClean) {
  testing::TempDir dir;
  testing::ForeignTable t;
  t.version = 0x8B;
  t.fields = {DbfField{"N", 'N', 5, 1, 0}, DbfField{"M", 'M', 10, 0, 0}};
  // The second record is deleted and its number is blank; neither counts as damage.
  t.records = {"   1.5         1", "*             0"};
  dir.write("T.DBF", testing::foreign_table_bytes(t));
  dir.write("t.dbt", testing::dbase4_memo_bytes({"memo"}, 512));
  SourceTable source;
  std::string error;
  ASSERT_TRUE(open_source((dir / "T.DBF").string(), source, error)) << error;
  std::uint64_t problems = 0;
  EXPECT_EQ(report_of(source, problems), (dir / "T.DBF").string() + ": no damage found in 2 records\n");
  EXPECT_EQ(problems, 0u);
}

}  // namespace
}  // namespace tarsel::convert
