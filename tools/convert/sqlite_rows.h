#pragma once
// The SQLite form of a conversion, through the system's libsqlite3: one
// table named after the table file, a column per field (TEXT for texts,
// memos, dates and timestamps; INTEGER for whole numbers and logicals, 1
// for true; REAL for numbers with decimals and doubles), and the deleted
// mark as the INTEGER column _deleted. A number field wide enough for
// values that neither a 64-bit integer nor a double holds exactly (19
// digits and more, or 16 with decimals), and a currency, get a column
// without a declared type: each value is stored as an INTEGER or REAL when
// that keeps its digits, else as the TEXT of its digits (SQLite would turn
// such a text into a REAL of 15 digits in an INTEGER or REAL column). All
// rows go in in one transaction, so a failure leaves the database as it
// was, and a database file the run created is removed again. A table of
// that name already in the database is replaced only when asked.
#include <memory>
#include <string>

#include <vector>

#include "platform/status.h"
#include "tools/convert/record_cells.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tarsel::convert {

class SqliteRows {
 public:
  SqliteRows(std::string database, std::string table, bool replace, bool deleted_column);
  ~SqliteRows();
  SqliteRows(const SqliteRows&) = delete;
  SqliteRows& operator=(const SqliteRows&) = delete;
  // Opens the database, starts the transaction and creates the table.
  Status begin(const std::vector<Column>& columns);
  Status row(const RecordCells& cells, bool deleted);
  // Commits; until then the database is as it was.
  Status finish();

 private:
  Status fail(const std::string& what);
  Status exec(const std::string& sql);

  std::string database_;
  std::string table_;
  bool replace_;
  bool deleted_column_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool in_transaction_ = false;
  bool created_ = false;   // the database file did not exist before
  bool finished_ = false;
};

// "name" as an SQL identifier, quotes inside doubled.
std::string sql_identifier(std::string_view name);
// The column type of a field: TEXT, INTEGER, REAL or none ("").
std::string_view sql_type(const Column& column);
// True when the number text `stored` ("-12.50", "12345678901234567890")
// comes back digit for digit from `value`.
bool double_keeps_digits(std::string_view stored, double value);

}  // namespace tarsel::convert
