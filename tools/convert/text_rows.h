#pragma once
// The two text forms of a conversion, in UTF-8 and without an end-of-file
// byte:
//   CSV (RFC 4180): an optional UTF-8 byte order mark, a header row of the
//   column names, values separated by commas (or another delimiter), a
//   value in double quotes when it holds the delimiter, a quote, CR or LF
//   (quotes inside doubled), each line ending in CR LF (or LF); null is the
//   empty value or the null text chosen (a text equal to it is quoted),
//   logicals are true and false.
//   JSON Lines: one object per record, keys the column names; numbers as
//   JSON numbers, logicals as booleans, null as null, everything else as a
//   string with every control character escaped.
// The deleted mark is the last column, _deleted, unless deleted records
// are left out.
//
// A CSV text cell (and a column name) that begins with =, +, -, @, a tab or
// a CR and is no number is a formula to spreadsheet programs that open the
// file; such cells are counted, and with `spreadsheet_safe` written with a
// leading ' (as spreadsheet-safety guides advise). NUL bytes in CSV cells
// are counted, and dropped with `spreadsheet_safe`. Rows for a terminal
// show their control bytes visibly (platform/visible_text.h), line ends kept.
#include <optional>
#include <string>
#include <vector>

#include "platform/visible_text.h"
#include "tools/convert/record_cells.h"
#include "tools/convert/row_notes.h"

namespace tarsel::convert {

enum class TextForm { kCsv, kJsonLines };

struct TextRowOptions {
  TextForm form = TextForm::kCsv;
  bool lf = false;              // CSV lines end in LF instead of CR LF
  bool deleted_column = true;   // the _deleted column is written
  bool spreadsheet_safe = false;  // formula cells get a leading ', NUL bytes are dropped
  std::optional<platform::VisibleForm> terminal;  // the rows go to a terminal
  char delimiter = ',';         // CSV
  bool bom = false;             // CSV: starts with EF BB BF
  std::string null_text;        // CSV: written for null
};

class TextRows {
 public:
  TextRows(TextRowOptions options, const std::vector<Column>& columns);
  // The CSV header row (nothing for JSON Lines).
  void append_header(std::string& out, RowNotes& notes) const;
  // The row of one record; several threads may append rows at once, each
  // with notes of its own.
  void append_row(const RecordCells& cells, bool deleted, std::string& out, RowNotes& notes) const;

 private:
  void csv_header(std::string& out, RowNotes& notes) const;
  void csv_row(const RecordCells& cells, bool deleted, std::string& out, RowNotes& notes) const;
  void csv_text(std::string_view value, std::string& out, RowNotes& notes) const;
  void json_row(const RecordCells& cells, bool deleted, std::string& out) const;
  void csv_other(std::string_view text, std::string& out) const;

  TextRowOptions options_;
  std::vector<std::string> names_;      // the column names
  std::vector<std::string> json_keys_;  // "\"NAME\":" for each column
};

// True when `text` is a decimal number (a sign, digits with a point, an exponent).
bool is_decimal_number(std::string_view text);
// True when a spreadsheet program takes a CSV cell of this text as a formula.
inline bool spreadsheet_formula(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
      return !is_decimal_number(text);
    default:
      return false;
  }
}

// A value of a CSV file, quoted when it must be (or when `always_quoted`).
void append_csv_value(std::string_view value, std::string& out, char delimiter = ',', bool always_quoted = false);
// A JSON string, quotes included.
void append_json_string(std::string_view utf8, std::string& out);
// A number in dBASE form ("-.5", "12.", "007", "+3") as a JSON number
// ("-0.5", "12", "7", "3").
void append_json_number(std::string_view stored, std::string& out);

inline constexpr std::string_view kDeletedColumn = "_deleted";

}  // namespace tarsel::convert
