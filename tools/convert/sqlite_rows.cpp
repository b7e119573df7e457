/*
 * Writes decoded records into one SQLite table through a single prepared INSERT. The calls go
 * begin(), row() for each record, then finish(): begin() opens the database, starts the
 * transaction and prepares the statement, row() binds the cells in column order and runs it, and
 * finish() commits. The destructor takes back what finish() did not complete. sql_type() gives
 * both the declared type of a column and the way bind_number() stores its values, so a change
 * there affects both.
 */
#include "tools/convert/sqlite_rows.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace tarsel::convert {

std::string sql_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

namespace {

// Widest number fields whose every value an int64 or a double holds exactly.
constexpr int kWidestWhole = 18;
constexpr int kWidestWithDecimals = 16;  // 15 digits, a point and a sign

// "-0012.500" as "-12.5", "0.0" as "0": the digits that count.
std::string canonical_number(std::string_view s) {
  std::string sign;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    if (s[0] == '-') sign = "-";
    s.remove_prefix(1);
  }
  while (!s.empty() && s[0] == '0') s.remove_prefix(1);
  // Zeros at the end count for nothing only after a point: "100" stays as it is, while "100.00"
  // loses its zeros and then the point.
  if (s.find('.') != std::string_view::npos) {
    while (!s.empty() && s.back() == '0') s.remove_suffix(1);
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  }
  // Zero loses its sign here, so "-0.0" and "0" compare as equal.
  if (s.empty() || s == ".") return "0";
  return sign + std::string(s);
}

}  // namespace

std::string_view sql_type(const Column& c) {
  switch (c.type) {
    case 'I':
    case 'L':
    case '+':
      return "INTEGER";
    case 'N':
      // 18 digits reach 999999999999999999, below the int64 limit of about 9.22e18; 19 digits can
      // pass it.
      if (c.decimals == 0) return c.length > kWidestWhole ? "" : "INTEGER";
      return c.length > kWidestWithDecimals ? "" : "REAL";
    case 'Y':
      return "";
    case 'B':
    case 'O':
      return "REAL";
    default:
      return "TEXT";
  }
}

// to_chars() gives the shortest digits that lead back to the same double, so "0.10" becomes ".1"
// on both sides although no double is exactly 0.1. For "12345678901234567890" the last digits
// differ, and the answer is false.
bool double_keeps_digits(std::string_view stored, double value) {
  // In fixed form the largest double has 309 digits before the point and the smallest ones some
  // 325 characters, so each finite value fits.
  char text[400];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return r.ec == std::errc() &&
         canonical_number(std::string_view(text, static_cast<std::size_t>(r.ptr - text))) == canonical_number(stored);
}

SqliteRows::SqliteRows(std::string database, std::string table, bool replace, bool deleted_column)
    : database_(std::move(database)), table_(std::move(table)), replace_(replace), deleted_column_(deleted_column) {}

SqliteRows::~SqliteRows() {
  // The order matters: sqlite3_close() refuses to close a database that still has an open
  // statement, and the files are removed after the close.
  if (insert_) sqlite3_finalize(insert_);
  if (in_transaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (db_) sqlite3_close(db_);
  if (created_ && !finished_) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(database_ + suffix, ec);
  }
}

Status SqliteRows::fail(const std::string& what) {
  // SQLite leaves the handle null when it has no memory for it, and there is then no message to
  // ask for.
  const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
  return Status::IoError("database " + database_ + ": " + what + ": " + reason);
}

Status SqliteRows::exec(const std::string& sql) {
  // The first word of the statement, such as DROP or CREATE, names the failed step in the message.
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sql.substr(0, sql.find(' ')));
  return Status::Ok();
}

Status SqliteRows::begin(const std::vector<Column>& columns) {
  struct stat st {};
  // This has to come before the open, which creates the file. lstat() does not follow links, so a
  // link to nowhere counts as existing and is not removed later.
  created_ = ::lstat(database_.c_str(), &st) != 0 && errno == ENOENT;
  if (sqlite3_open_v2(database_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return fail("cannot open");
  // IMMEDIATE takes the write lock now, so a database that another program is writing to fails
  // here and not at a later row.
  if (Status s = exec("BEGIN IMMEDIATE"); !s.ok()) return s;
  in_transaction_ = true;
  const std::string name = sql_identifier(table_);
  sqlite3_stmt* probe = nullptr;
  // SQLite's table names ignore ASCII case, hence NOCASE: a table "Discs" stands in the way of
  // "DISCS".
  sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", -1, &probe,
                     nullptr);
  sqlite3_bind_text(probe, 1, table_.c_str(), -1, SQLITE_TRANSIENT);
  const bool exists = probe && sqlite3_step(probe) == SQLITE_ROW;
  // The SELECT must be finished before the DROP TABLE below, which SQLite refuses while a
  // statement is still reading.
  sqlite3_finalize(probe);
  if (exists && !replace_)
    return Status::Invalid("database " + database_ + " has a table " + table_ + " already (--replace replaces it)");
  // The drop is part of the transaction, so a later failure brings the old table back.
  if (exists)
    if (Status s = exec("DROP TABLE " + name); !s.ok()) return s;
  std::string create = "CREATE TABLE " + name + " (";
  std::string insert = "INSERT INTO " + name + " VALUES (";
  // A text field name and a currency price, with the deleted column, give ("name" TEXT, "price",
  // "_deleted" INTEGER) and VALUES (?, ?, ?).
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string_view type = sql_type(columns[i]);
    create += (i ? ", " : "") + sql_identifier(columns[i].name) + (type.empty() ? "" : " ") + std::string(type);
    insert += i ? ", ?" : "?";
  }
  if (deleted_column_) {
    create += std::string(columns.empty() ? "" : ", ") + "\"_deleted\" INTEGER";
    insert += columns.empty() ? "?" : ", ?";
  }
  if (Status s = exec(create + ")"); !s.ok()) return s;
  if (sqlite3_prepare_v2(db_, (insert + ")").c_str(), -1, &insert_, nullptr) != SQLITE_OK) return fail("INSERT");
  return Status::Ok();
}

namespace {

// A number as an INTEGER when it is whole and fits, else as a REAL when that
// keeps its digits; a column without a type takes the digits as TEXT
// otherwise (a REAL column takes the nearest REAL, as it holds no text).
void bind_number(sqlite3_stmt* st, int at, std::string_view text, std::string_view column_type) {
  // from_chars() reads a minus sign but no plus sign.
  const std::string_view digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  std::int64_t n = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The number must use up all the digits: "12.50" stops at the point and goes on as a double, as
  // does a whole number too large for an int64.
  if (column_type != "REAL" && r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
    sqlite3_bind_int64(st, at, n);
    return;
  }
  // strtod() needs a NUL at the end, which a string_view does not promise.
  const std::string copy(text);
  const double d = std::strtod(copy.c_str(), nullptr);
  if (column_type.empty() && !double_keeps_digits(text, d)) {
    sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return;
  }
  sqlite3_bind_double(st, at, d);
}

}  // namespace

Status SqliteRows::row(const RecordCells& cells, bool deleted) {
  const auto& all = cells.cells();
  const auto& columns = cells.columns();
  // SQLite numbers parameters from 1. After the loop, at stands on the parameter of _deleted.
  int at = 1;
  for (std::size_t i = 0; i < all.size(); ++i, ++at) {
    const Cell& cell = all[i];
    const std::string_view text = cells.text(cell);
    switch (cell.kind) {
      case CellKind::kNull:
        sqlite3_bind_null(insert_, at);
        break;
      case CellKind::kLogical:
        sqlite3_bind_int(insert_, at, cell.logical ? 1 : 0);
        break;
      case CellKind::kNumber:
        bind_number(insert_, at, text, sql_type(columns[i]));
        break;
      default:
        sqlite3_bind_text(insert_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  if (deleted_column_) sqlite3_bind_int(insert_, at, deleted ? 1 : 0);
  if (sqlite3_step(insert_) != SQLITE_DONE) return fail("INSERT");
  // Without the reset the statement could not take the bindings of the next row.
  sqlite3_reset(insert_);
  return Status::Ok();
}

Status SqliteRows::finish() {
  // The flags change after the commit has succeeded; if it fails, the destructor still rolls back
  // and removes a database file this run created.
  if (Status s = exec("COMMIT"); !s.ok()) return s;
  in_transaction_ = false;
  finished_ = true;
  return Status::Ok();
}

}  // namespace tarsel::convert
