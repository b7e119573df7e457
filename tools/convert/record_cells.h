#pragma once
// The values of one record, decoded for the UTF-8 forms (CSV, JSON Lines,
// SQLite): texts and memos in UTF-8 from the table's code page, numbers as
// stored without their padding, dates as YYYY-MM-DD, timestamps as
// YYYY-MM-DD HH:MM:SS, logicals as true or false, and null for a blank date,
// number or logical, a Visual FoxPro null, and a value that is not in dBASE
// form; a Visual FoxPro varchar (V) as long as its length byte says. Every
// field is a column except Visual FoxPro's hidden fields and
// the binary kinds (pictures, OLE objects, varbinary, blobs); memo fields
// are left out on request, and --fields chooses and orders the fields.
// Column names are unique whatever the case (column_names.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "services/tables/pages_behind.h"
#include "tools/convert/column_names.h"
#include "tools/convert/source_table.h"

namespace tarsel::convert {

enum class CellKind { kNull, kText, kNumber, kLogical, kDate, kTimestamp };

struct Column {
  int field = 0;
  std::string name;  // in UTF-8
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

struct Cell {
  CellKind kind = CellKind::kNull;
  bool logical = false;
  std::size_t from = 0, length = 0;  // the text within RecordCells::text()
};

// What is wrong with one value of a record.
struct FieldProblem {
  int field = 0;
  std::string_view what;
  bool memo = false;  // a memo that could not be read (the others are values not in dBASE form)
};

struct CellOptions {
  bool keep_blanks = false;   // character fields keep their trailing blanks
  bool memos = true;          // memo fields are columns
  bool deleted_column = true; // the forms add _deleted, so no column may take that name
  std::vector<int> fields;    // the fields chosen, in their order; empty: every field
};

class RecordCells : public tables::MemoPages {
 public:
  RecordCells(const SourceTable& source, const platform::Utf8Decoder& decoder, CellOptions options);
  const std::vector<Column>& columns() const { return columns_; }
  CellOptions options() const { return options_; }
  // The fields left out of the columns, for a note to the user.
  const std::vector<int>& left_out() const { return left_out_; }
  // The column names changed to make them unique, for a note to the user.
  const std::vector<RenamedColumn>& renamed() const { return renamed_; }

  void decode(std::string_view record);
  // Only finds the problems of the record's numbers, dates, logicals and
  // binary values, as decode() would (for the forms that decode no text);
  // cells() then holds no numbers or dates.
  void check_values(std::string_view record);
  const std::vector<Cell>& cells() const { return cells_; }
  std::string_view text(const Cell& c) const { return std::string_view(text_).substr(c.from, c.length); }
  // What was wrong with the record's values (not in dBASE form, memos that
  // could not be read), and whether a memo could not be read.
  const std::vector<FieldProblem>& problems() const { return problems_; }
  bool memo_unread() const { return memo_unread_; }
  // Bytes of the record's texts and memos that the code page does not define.
  std::size_t undefined_bytes() const { return undefined_bytes_; }
  // The memo file's pages under the memos decoded since the last release,
  // and letting go of them (the texts of cells() are copies, so they stay).
  std::uint64_t memo_span_size() const override;
  void release_memo_pages() override;

 private:
  void decode_field(const Column& column, std::string_view raw, Cell& cell);
  void decode_text(std::string_view raw, bool trim, Cell& cell);
  void decode_number(const Column& column, std::string_view raw, Cell& cell);
  void decode_date(const Column& column, std::string_view raw, Cell& cell);
  void decode_logical(const Column& column, std::string_view raw, Cell& cell);
  void decode_memo(const Column& column, std::string_view raw, Cell& cell);
  void decode_binary(const Column& column, std::string_view raw, Cell& cell);
  void set_ascii(std::string_view ascii, CellKind kind, Cell& cell);
  void add_column(int field);

  const SourceTable& source_;
  const platform::Utf8Decoder& decoder_;
  CellOptions options_;
  std::vector<Column> columns_;
  std::vector<int> left_out_;
  std::vector<RenamedColumn> renamed_;
  std::size_t undefined_bytes_ = 0;
  bool only_checking_ = false;  // check_values(): numbers and dates are not written out
  std::vector<Cell> cells_;
  std::string text_;
  std::vector<FieldProblem> problems_;
  bool memo_unread_ = false;
  std::string_view first_memo_, last_memo_;
};

}  // namespace tarsel::convert
