/*
 * Checks the cells that records decode to, field type by field type, on small tables built byte by
 * byte. Each test writes a table file, opens it as a conversion would and compares the cells as
 * strings, with nulls and logicals spelled out. The Visual FoxPro table serves several tests, one
 * of which passes the same record through the ASCII line forms, where the code page is left as
 * stored. The other tables hold the doubtful values: varchar lengths, NUL fill and values not in
 * dBASE form.
 */
#include "tools/convert/record_cells.h"

#include <gtest/gtest.h>

#include <cstring>

#include "services/report_output/conversion_line.h"
#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"
#include "util/little_endian.h"

namespace tarsel::convert {
namespace {

using tables::DbfField;
using util::little_endian_bytes;

constexpr std::uint8_t kMayBeNull = tables::kFieldMayBeNull;

// A Visual FoxPro table in code page 1252 (driver 03h): every new field
// type, a memo in its .FPT file, and a null in a nullable field.
struct VisualFoxProTable {
  testing::TempDir dir;
  SourceTable source;
  std::unique_ptr<platform::Utf8Decoder> decoder;

  VisualFoxProTable() {
    std::vector<std::uint32_t> at;
    // Written before the records are built, because it fills in the block numbers that the memo
    // field must store.
    dir.write("VFP.FPT", testing::foxpro_memo_bytes({"caf\xE9 memo"}, 64, at));
    testing::ForeignTable t;
    t.version = 0x30;
    t.language_driver = 0x03;
    t.fields = {DbfField{"NAME", 'C', 6, 0, 0},  DbfField{"CNT", 'I', 4, 0, 0},
                DbfField{"PRICE", 'Y', 8, 4, 0}, DbfField{"STAMP", 'T', 8, 0, 0},
                DbfField{"DBL", 'B', 8, 2, 0},   DbfField{"NOTES", 'M', 4, 0, 0},
                DbfField{"OPT", 'N', 5, 0, 0, kMayBeNull},
                DbfField{"_NullFlags", '0', 1, 0, 0, tables::kFieldSystem}};
    // The double is copied into an integer of the same size to get at its bits, which are then
    // written low byte first whatever the machine's own order.
    double d = 2.5;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    // A Julian day number and the milliseconds since midnight: day 2459278 is 2021-03-04 and 7000
    // ms is 00:00:07.
    const std::string stamp = little_endian_bytes(2459278, 4) + little_endian_bytes(7000, 4);
    // Each record is 45 bytes: the deleted mark, then 6+4+8+8+8+4+5+1. The second has 16 NULs for
    // the currency and the timestamp together, and four for the memo. Its last byte sets bit 0,
    // which belongs to OPT as the only nullable field, so the stored 99 must not appear.
    t.records = {" na\xEFve" + std::string(" ") + little_endian_bytes(static_cast<std::uint32_t>(-42), 4) +
                     little_endian_bytes(123400, 8) + stamp + little_endian_bytes(bits, 8) + little_endian_bytes(at[0], 4) +
                     "   17" + std::string(1, '\0'),
                 std::string(7, ' ') + little_endian_bytes(10, 4) + std::string(16, '\0') + little_endian_bytes(bits, 8) +
                     std::string(4, '\0') + "   99" + std::string(1, '\x01')};
    dir.write("VFP.DBF", testing::foreign_table_bytes(t));
    std::string error;
    // The checks here do not stop the constructor, as the fatal kind returns from its function and
    // cannot be used in one.
    EXPECT_TRUE(open_source((dir / "VFP.DBF").string(), source, error)) << error;
    EXPECT_TRUE(platform::Utf8Decoder::open("CP1252", decoder).ok());
  }
};

// A text cell that reads null or true would look the same as a real null or logical, so the test
// tables must hold no such text.
std::vector<std::string> texts(const RecordCells& cells) {
  std::vector<std::string> out;
  for (const Cell& c : cells.cells())
    out.push_back(c.kind == CellKind::kNull      ? "null"
                  : c.kind == CellKind::kLogical ? (c.logical ? "true" : "false")
                                                 : std::string(cells.text(c)));
  return out;
}

TEST(RecordCells, VisualFoxProFieldsAreDecoded) {
  VisualFoxProTable t;
  RecordCells cells(t.source, *t.decoder, CellOptions{});
  ASSERT_EQ(cells.columns().size(), 7u);  // _NullFlags is hidden
  cells.decode(t.source.table.record(1));
  // The currency is stored as 123400 ten-thousandths, hence 12.3400. The two accented letters are
  // one byte each in the table and two in the cells.
  EXPECT_EQ(texts(cells), (std::vector<std::string>{"na\u00EFve", "-42", "12.3400", "2021-03-04 00:00:07", "2.5",
                                                    "caf\u00E9 memo", "17"}));
  EXPECT_TRUE(cells.problems().empty());
  cells.decode(t.source.table.record(2));
  // Zero bytes mean different things by type: the currency is 0.0000, the timestamp is null and
  // the memo is empty. The blank name is an empty text, not null.
  EXPECT_EQ(texts(cells), (std::vector<std::string>{"", "10", "0.0000", "null", "2.5", "", "null"}));
}

// The cells of every record of `t`, written as a table and read back with
// its texts in `encoding`.
std::vector<std::vector<std::string>> rows_of(const testing::ForeignTable& t, const char* encoding,
                                              CellOptions options = {}) {
  testing::TempDir dir;
  dir.write("T.DBF", testing::foreign_table_bytes(t));
  SourceTable source;
  std::string error;
  EXPECT_TRUE(open_source((dir / "T.DBF").string(), source, error)) << error;
  std::unique_ptr<platform::Utf8Decoder> decoder;
  EXPECT_TRUE(platform::Utf8Decoder::open(encoding, decoder).ok());
  // The check above only records the failure, since this function returns a value; without this
  // line a null decoder would be used next.
  if (!decoder) return {};
  RecordCells cells(source, *decoder, options);
  std::vector<std::vector<std::string>> rows;
  for (std::uint32_t r = 1; r <= source.table.record_count(); ++r) {
    cells.decode(source.table.record(r));
    rows.push_back(texts(cells));
  }
  return rows;
}

TEST(RecordCells, VisualFoxProVarcharKeepsItsLengthInItsLastByte) {
  testing::ForeignTable t;
  t.version = 0x32;
  t.fields = {DbfField{"V", 'V', 6, 0, 0}, DbfField{"N", 'N', 3, 0, 0, kMayBeNull},
              DbfField{"_NullFlags", '0', 1, 0, 0, tables::kFieldSystem}};
  // Bit 0: V's length is in its last byte; bit 1: N is null.
  using namespace std::string_literals;
  // The suffix s keeps the NULs inside the strings. The first V holds two letters and the length 2
  // in its sixth byte; the second has bit 0 clear, so all six bytes are text; the third sets both
  // bits, so V is three long and N is null although a 3 is stored.
  t.records = {" ab\0\0\0\x02  1\x01"s, " abcdef  2\x00"s, " xyz\0\0\x03  3\x03"s};
  CellOptions keep_blanks;
  // With blanks kept nothing is trimmed, so the short texts can come only from the length byte.
  keep_blanks.keep_blanks = true;
  EXPECT_EQ(rows_of(t, "CP1252", keep_blanks),
            (std::vector<std::vector<std::string>>{{"ab", "1"}, {"abcdef", "2"}, {"xyz", "null"}}));
}

// A writer that fills a character field with NUL bytes, or with blanks and
// NULs mixed, instead of blanks alone: the fill goes as the blanks go.
TEST(RecordCells, NulFillOfACharacterFieldIsTrimmedAsBlanksAre) {
  testing::ForeignTable t;
  t.fields = {DbfField{"NAME", 'C', 8, 0, 0}, DbfField{"N", 'N', 3, 0, 0}};
  using namespace std::string_literals;
  // In the second record blanks and NULs alternate, so taking off first one kind and then the
  // other would stop too early. In the third the NUL stands between letters and must stay.
  t.records = {" ab\0\0\0\0\0\0  1"s, " ab \0 \0\0   2"s, " a\0b     3"s};
  EXPECT_EQ(rows_of(t, "CP437"), (std::vector<std::vector<std::string>>{{"ab", "1"}, {"ab", "2"}, {"a\0b"s, "3"}}));
}

TEST(RecordCells, MemosAreLeftOutOnRequest) {
  VisualFoxProTable t;
  CellOptions no_memos;
  no_memos.memos = false;
  RecordCells cells(t.source, *t.decoder, no_memos);
  // Only NOTES is listed: the hidden _NullFlags has no column either, but is not counted as left
  // out.
  ASSERT_EQ(cells.left_out().size(), 1u);
  for (const Column& c : cells.columns()) EXPECT_NE(c.type, 'M');
}

TEST(RecordCells, AsciiConversionsWriteBinaryFieldsDecoded) {
  VisualFoxProTable t;
  const reports::ConversionLine delimited(t.source.table, reports::ConversionForm::kDelimited);
  // The accented letter keeps its single stored byte, since these forms do not turn text into
  // UTF-8. The timestamp is cut to its date, the double takes the field's two decimals, and the
  // memo has no place in the line.
  EXPECT_EQ(delimited.line(t.source.table.record(1)), "\"na\xEFve\",-42,12.3400,20210304,2.50,17\r\n");
  const reports::ConversionLine columnar(t.source.table, reports::ConversionForm::kColumnar);
  // The widths are those of the shown fields, not of the stored bytes: the integer takes 11
  // characters, and the currency and the double 20 each.
  EXPECT_EQ(columnar.line(t.source.table.record(1)), "na\xEFve "
                                                     "        -42"
                                                     "             12.3400"
                                                     "20210304"
                                                     "                2.50"
                                                     "   17\r\n");
}

TEST(RecordCells, ValuesNotInDbaseFormAreNullAndNamed) {
  testing::TempDir dir;
  testing::ForeignTable t;
  t.fields = {DbfField{"N", 'N', 5, 1, 0}, DbfField{"D", 'D', 8, 0, 0}, DbfField{"L", 'L', 1, 0, 0}};
  // The first record has stars for a number, a month 13 and a Z for a logical. The second has a
  // blank date and a question mark, which are proper ways to say nothing. The third has a date of
  // zeros.
  t.records = {" **.**20241399Z", "   1.5        ?", "   -.500000000N"};
  dir.write("T.DBF", testing::foreign_table_bytes(t));
  SourceTable source;
  std::string error;
  ASSERT_TRUE(open_source((dir / "T.DBF").string(), source, error)) << error;
  std::unique_ptr<platform::Utf8Decoder> decoder;
  ASSERT_TRUE(platform::Utf8Decoder::open("CP437", decoder).ok());
  RecordCells cells(source, *decoder, CellOptions{});
  cells.decode(source.table.record(1));
  EXPECT_EQ(texts(cells), (std::vector<std::string>{"null", "null", "null"}));
  EXPECT_EQ(cells.problems().size(), 3u);
  cells.decode(source.table.record(2));
  EXPECT_EQ(texts(cells), (std::vector<std::string>{"1.5", "null", "null"}));
  // Null without a problem: blank values are not errors. It also shows that the three problems of
  // the record before were cleared.
  EXPECT_TRUE(cells.problems().empty());
  cells.decode(source.table.record(3));
  // The number stays as stored apart from its padding, so no 0 is put before the point.
  EXPECT_EQ(texts(cells), (std::vector<std::string>{"-.5", "null", "false"}));
}

}  // namespace
}  // namespace tarsel::convert
