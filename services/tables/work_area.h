#pragma once
// One numbered work area: the open table under its alias, the record
// pointer with the end-of-table, beginning-of-table and found flags, at
// most one active index, and the filter. Every move counts only the records
// that the filter admits, in index order when an index is active, else in
// record order. The filter is evaluated against the scope given to each
// move, which must be the one in which this work area is current.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/expr/expr_expression.h"
#include "services/tables/filter_scan.h"
#include "services/index/index_file.h"
#include "services/tables/table.h"

namespace tarsel::tables {

class WorkArea {
 public:
  bool in_use() const { return in_use_; }
  const std::string& alias() const { return alias_; }
  Table& table() { return table_; }
  const Table& table() const { return table_; }

  // Takes over an opened table: no filter, no index, first record.
  void attach(Table table, std::string alias);
  void close();

  // Indexes. `from` is the host path the index was read from or written to.
  void set_index(IndexFile index, std::filesystem::path from);
  void close_index();
  const IndexFile* index() const { return index_ ? &*index_ : nullptr; }
  const std::filesystem::path& index_path() const { return index_path_; }

  // Filter (none when empty). Setting it does not move. In record order a
  // step that passes over many records scans ahead for the next one the
  // filter may admit on several threads (see FilterScan), as `ahead` says.
  void set_filter(std::optional<Expression> filter);
  void set_scan_ahead(ScanAhead ahead);
  const Expression* filter() const { return filter_ ? &*filter_ : nullptr; }

  // Moves.
  void go_top(Scope& scope);
  void go_bottom(Scope& scope);
  void go_to(std::uint32_t recno);
  void skip(long n, Scope& scope);
  // Seeks in the active index; soft seek stands on the next greater key.
  // The record it stands on must give the key of its index entry: one that
  // does not (an index of other records) throws IndexCorrupted.
  bool seek(const Value& key, bool soft, Scope& scope);
  void go_end();
  // Stands on the first record at or after position `pos` of the order
  // that the filter admits (end of table when none).
  void go_from(std::size_t pos, Scope& scope);
  // The current record's position in the order; the order's size at the end.
  std::size_t position() const { return current_position(); }

  std::uint32_t recno() const { return recno_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }

  // The current record's bytes: blanks at end of table.
  std::string_view record() const;
  bool deleted() const { return Table::deleted(record()); }
  Value field_value(int field) const;
  // Stored bytes of a field; memo texts read once per record, on demand.
  std::string_view field_bytes(int field) const;
  // Forgets cached memo texts (after the table's files have changed).
  void refresh();

 private:
  std::size_t order_size() const;
  // The record at `pos` of the order, for a move from position `from`.
  std::uint32_t recno_at(std::size_t pos, std::size_t from) const;
  std::size_t current_position() const;
  void stand_at(std::size_t pos);
  void forget_memo_texts();
  bool admits(Scope& scope) const;
  // The first admitted position at or after `pos` (order_size() when none).
  std::size_t next_admitted(std::size_t pos, Scope& scope);
  // The last admitted position before `pos`, or nullopt.
  std::optional<std::size_t> previous_admitted(std::size_t pos, Scope& scope);
  // Throws IndexCorrupted unless the current record's key is the key at
  // `pos` of the index.
  void check_key_at(std::size_t pos, Scope& scope);

  static constexpr std::size_t kUnknownPosition = static_cast<std::size_t>(-1);

  bool in_use_ = false;
  std::string alias_;
  Table table_;
  std::optional<IndexFile> index_;
  std::filesystem::path index_path_;
  std::optional<Expression> index_key_;  // the index's key expression, compiled at its first seek
  std::optional<Expression> filter_;
  ScanAhead scan_ahead_ = machine_scan_ahead();
  std::optional<FilterScan> filter_scan_;
  std::string blank_record_;
  std::uint32_t recno_ = 1;
  std::size_t position_ = 0;
  bool eof_ = true, bof_ = false, found_ = false;
  mutable std::vector<std::string_view> memo_text_;
  mutable std::vector<std::uint32_t> memo_recno_;
};

}  // namespace tarsel::tables
