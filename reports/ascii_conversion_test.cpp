/*
 * Runs write_conversion() on a small catalogue and compares the files byte for byte with expected
 * texts. Most tests go through convert(); those about failures call write_conversion() directly,
 * with a path function or write faults of their own. Fixtures are built anew within the tests, so
 * filters, orders and files do not carry over from one to the next.
 */
#include "reports/ascii_conversion.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/program_exit.h"
#include "reports/disklist.h"
#include "reports/report_goldens.h"
#include "services/tables/table.h"
#include "tests/support/planted_names.h"
#include "tests/support/small_catalogue.h"

namespace tarsel::reports {
namespace {

using test::ReportsFixture;

// The name is resolved only when write_conversion() asks for the path. CREPORT and 40 are the
// procedure and line that failure messages show.
std::uint64_t convert(ReportsFixture& f, ConversionForm form, std::string_view name) {
  const CreatePath path = [&f, name] { return f.ctx->drives.resolve_for_create(name); };
  return write_conversion(f.ctx->db, form, name, path, FailureSite{&f.reporter, "CREPORT", 40}).records;
}

TEST(AsciiConversion, WritesBothFormsOfEveryRecordIncludingDeletedOnes) {
  ReportsFixture f;
  EXPECT_EQ(convert(f, ConversionForm::kColumnar, kColumnarName), 8u);
  EXPECT_EQ(convert(f, ConversionForm::kDelimited, kDelimitedName), 8u);
  EXPECT_EQ(f.read("DATABASE.COL"), test::conversion_golden(test::columnar_line, test::kAllInRecordOrder));
  EXPECT_EQ(f.read("DATABASE.DEL"), test::conversion_golden(test::delimited_line, test::kAllInRecordOrder));
  // The room a columnar file of every record takes at once is its length.
  const tables::Table& table = f.ctx->db.area().table();
  // The sizes agree only if columnar_file_bytes() counts the closing 1Ah as well as the lines.
  EXPECT_EQ(columnar_file_bytes(table, ConversionLine(table, ConversionForm::kColumnar)),
            f.read("DATABASE.COL").size());
}

TEST(AsciiConversion, LibraryFilterLeavesOutDiskZero) {
  ReportsFixture f;
  f.ctx->db.set_filter("disknum<>0");
  convert(f, ConversionForm::kDelimited, kDelimitedName);
  EXPECT_EQ(f.read("DATABASE.DEL"),
            test::conversion_golden(test::delimited_line, test::kLibraryInRecordOrder));
}

TEST(AsciiConversion, FollowsTheTypeListingsIndex) {
  ReportsFixture f;
  // DISKLIST leaves its type order in force on the work area, and the conversion follows it
  // without selecting an order itself.
  DISKLIST(*f.ctx);
  convert(f, ConversionForm::kColumnar, kColumnarName);
  EXPECT_EQ(f.read("DATABASE.COL"), test::conversion_golden(test::columnar_line, test::kAllInTypeOrder));
}

TEST(AsciiConversion, NoRecordPassingLeavesAnEmptyFile) {
  ReportsFixture f;
  // No line is written, so there is no closing 1Ah either, but the file is still created.
  f.ctx->db.set_filter("disknum=12345");
  EXPECT_EQ(convert(f, ConversionForm::kColumnar, kColumnarName), 0u);
  EXPECT_TRUE(f.exists("DATABASE.COL"));
  EXPECT_EQ(f.read("DATABASE.COL"), "");
}

TEST(AsciiConversion, TableWithoutMemoFieldsIsWrittenFromItsStoredBytes) {
  ReportsFixture f;
  auto fields = test::fixture_fields();
  fields.pop_back();  // no DESCRIPTIO memo: no memo file at all
  test::write_table(f.dir / "PLAIN.DBF", fields, test::fixture_records());
  // write_conversion() reads the current work area, so this selection is what makes both
  // conversions use PLAIN.DBF.
  f.ctx->db.select(3);
  f.ctx->db.use("PLAIN.DBF");
  convert(f, ConversionForm::kDelimited, kDelimitedName);
  convert(f, ConversionForm::kColumnar, kColumnarName);
  // The blank FILESIZE of record 7 stays blank instead of becoming 0.0.
  const std::string del = f.read("DATABASE.DEL");
  // The CR LF on both sides makes this match a whole line. Leading blanks and inner quotes stay as
  // stored, and the two adjacent commas enclose the blank FILESIZE.
  EXPECT_NE(del.find("\r\n"
                     R"("  The "best" one","QUOTE","Game",,1,19990630)"
                     "\r\n"),
            std::string::npos);
  const std::string col = f.read("DATABASE.COL");
  std::string line7 = test::columnar_line(7);
  // FILESIZE takes the eight columns from offset 38; the expected line has a number there, which
  // is blanked to match the stored bytes.
  line7.replace(38, 8, std::string(8, ' '));
  EXPECT_NE(col.find(line7 + "\r\n"), std::string::npos);
}

// " inf" in DISKNUM was read as a number: the product passed the library
// filter "disknum<>0" and its disk number was written as "****".
TEST(AsciiConversion, ANumericFieldHoldingANonNumberCountsAsZero) {
  // Each value is four characters, the width of DISKNUM, so the replacement shifts no later byte.
  // C number parsing would accept all three, the last as 1000.
  for (const char* stored : {" inf", " nan", "1e3 "}) {
    SCOPED_TRACE(stored);
    ReportsFixture f;
    tables::Table t;
    ASSERT_TRUE(t.open(f.dir / "TARSEL.DBF", f.dir / "TARSEL.DBT").ok());
    const tables::DbfField& disknum = t.fields()[static_cast<std::size_t>(t.field_index("DISKNUM"))];
    std::string bytes = f.read("TARSEL.DBF");
    // Header length plus field offset is the field's place in the first record; a later record
    // would need the record length added too.
    bytes.replace(t.header().header_length + static_cast<std::size_t>(disknum.offset), 4, stored);  // record 1
    t.close();
    f.dir.write("TARSEL.DBF", bytes);
    // Opened after the rewrite, so that the context works on the changed bytes.
    testing::open_catalogue(*f.ctx);

    f.ctx->db.set_filter("disknum<>0");
    // Of the eight records two fail the filter: record 1, now counted as zero, and one other with
    // disk number zero.
    EXPECT_EQ(convert(f, ConversionForm::kDelimited, kDelimitedName), 6u) << "record 1 is left out";
    EXPECT_EQ(f.read("DATABASE.DEL").find("CHESS"), std::string::npos);
    f.ctx->db.set_filter("");
    convert(f, ConversionForm::kColumnar, kColumnarName);
    std::string line1 = test::columnar_line(1);
    // DISKNUM follows FILESIZE at offset 46, and its zero is right-aligned in four columns.
    line1.replace(46, 4, "   0");
    EXPECT_EQ(f.read("DATABASE.COL").substr(0, line1.size()), line1);
  }
}

TEST(AsciiConversion, FullDiskAsksWhetherToContinue) {
  ReportsFixture f;
  const CreatePath path = [&f] { return f.ctx->drives.resolve_for_create(kColumnarName); };
  platform::FileFaults full;
  full.fail_writes(ENOSPC);
  const FailureSite site{&f.reporter, "CREPORT", 40};
  // This single yes serves the first conversion. The second one, at the end of the test, finds no
  // such answer and ends in ProgramExit.
  f.reporter.answer(true);
  // The count is of lines handed to the file, so it is still 8 although the writes fail.
  EXPECT_EQ(write_conversion(f.ctx->db, ConversionForm::kColumnar, kColumnarName, path, site, &full).records, 8u);
  // One question and one closing note: after the yes, further failed writes do not ask again.
  ASSERT_EQ(f.reporter.reports().size(), 2u);
  EXPECT_EQ(f.reporter.lines()[0], "proc CREPORT line 40, disk full");
  // Going on wrote a file that lost bytes: the close drops it and says so.
  EXPECT_EQ(f.reporter.lines()[1], "DATABASE.COL is incomplete: no file was written.");
  EXPECT_FALSE(f.exists("DATABASE.COL"));

  // Any other answer ends the program.
  EXPECT_THROW(write_conversion(f.ctx->db, ConversionForm::kColumnar, kColumnarName, path, site, &full),
               ProgramExit);
}

TEST(AsciiConversion, FileThatCannotBeCreatedAsksWhetherToRetry) {
  ReportsFixture f;
  // The first call acts as a missing directory and the second gives a usable path, so exactly one
  // question is asked.
  int attempts = 0;
  const CreatePath path = [&] {
    return ++attempts == 1 ? std::optional<std::filesystem::path>()
                           : f.ctx->drives.resolve_for_create("X.COL");
  };
  f.reporter.answer(true);
  write_conversion(f.ctx->db, ConversionForm::kColumnar, "DATABASE.COL", path,
                   FailureSite{&f.reporter, "CREPORT", 40});
  ASSERT_EQ(f.reporter.reports().size(), 1u);
  // The message carries the shown name, not X.COL, and the DOS code 3 for a path not found.
  EXPECT_EQ(f.reporter.lines()[0], "Proc CREPORT line 40, open error DATABASE.COL (3)");
  EXPECT_EQ(f.read("X.COL"), test::conversion_golden(test::columnar_line, test::kAllInRecordOrder));

  // The yes above is used up, so the retry question ends the program here instead of looping on a
  // path that never resolves.
  const CreatePath never = [] { return std::optional<std::filesystem::path>(); };
  EXPECT_THROW(write_conversion(f.ctx->db, ConversionForm::kColumnar, "DATABASE.COL", never,
                                FailureSite{&f.reporter, "CREPORT", 40}),
               ProgramExit);
}

// A conversion's name that a disc planted as a link (to ~/.bashrc, to
// /dev/tty), a second name of another file or a FIFO: the conversion takes
// the name, and nothing is written through it.
TEST(AsciiConversion, PlantedNameIsReplacedNeverWrittenThrough) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    ReportsFixture f;
    const testing::TempDir outside;
    testing::plant(kind, f.dir / "DATABASE.COL", outside / "VICTIM");
    convert(f, ConversionForm::kColumnar, kColumnarName);
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
    // Comparing the text is not enough, because a file written through a link reads back the same.
    // The name itself must now be a plain file of its own.
    EXPECT_TRUE(testing::own_plain_file(f.dir / "DATABASE.COL"));
    EXPECT_EQ(f.read("DATABASE.COL"), test::conversion_golden(test::columnar_line, test::kAllInRecordOrder));
  }
}

}  // namespace
}  // namespace tarsel::reports
