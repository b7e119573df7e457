#pragma once
// The table services of the running program: numbered work areas with
// aliases and a current one, the memory values, the exactness and soft-seek
// switches, and the failure reporter. As a Scope it shows expressions the
// fields of the current work area first, then the memory values.
//
// Every file is found through the DOS drive layer. Failures are reported
// through the FailureReporter under the operation and statement last given
// to set_caller(): an open that fails asks whether to retry (no ends the
// program with ProgramExit); a damaged index, an unknown name in a key or
// filter and the other fatal failures end the program.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "services/tables/failure_reporter.h"
#include "services/index/index_budget.h"
#include "services/index/index_presort.h"
#include "services/tables/memory.h"
#include "services/tables/record_pass.h"
#include "services/tables/scope.h"
#include "services/tables/work_area.h"

namespace tarsel::tables {

class Expression;

class Database : public Scope {
 public:
  explicit Database(platform::Drives& drives, FailureReporter* reporter = nullptr)
      : drives_(drives), reporter_(reporter) {
    areas_[1];
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void set_reporter(FailureReporter* reporter) { reporter_ = reporter; }
  FailureReporter* reporter() const { return reporter_; }
  // The operation and statement named in failure lines.
  void set_caller(std::string_view operation, int statement);

  void set_exact(bool on) { exact_ = on; }
  void set_softseek(bool on) { softseek_ = on; }
  bool softseek() const { return softseek_; }

  // Work areas. select(0) selects the lowest unused area.
  void select(int area);
  // False (nothing changes) when no open table has this alias.
  bool select(std::string_view alias);
  int current_area_number() const { return current_; }
  WorkArea& area() { return areas_[current_]; }
  const WorkArea& area() const;

  // Opens a table in the current work area (".DBF" added to a name without
  // extension) with its memo file; the alias defaults to the base name.
  void use(std::string_view file, std::string_view alias = {});
  void close();
  void close_all();

  // Indexes (".NTX" added to a name without extension).
  void set_index(std::string_view file);
  void close_indexes();
  void build_index(std::string_view key_expression, std::string_view file);
  // The same with the index built ahead (an IndexPresort's), used when its
  // keys are of the type and width the expression gives: sorted, it is
  // written; written through runs, it is put in place (a failure of its
  // writing is handled as any failed index write, and a retry builds it
  // anew).
  void build_index(std::string_view key_expression, std::string_view file, PresortedIndex ahead);

  // The memory an index build may take (see index_budget.h); a build
  // whose keys do not fit sorts them in runs on disk.
  void set_index_memory(std::size_t bytes) { index_memory_ = bytes; }
  std::size_t index_memory() const { return index_memory_; }

  // The host path of an index found damaged in this run (a count or
  // record number that does not fit, a seek that landed on a record of
  // another key): the program ended on "index file corrupted".
  const std::optional<std::filesystem::path>& damaged_index() const { return damaged_index_; }

  // Positioning in the current work area.
  void go_top();
  void go_bottom();
  void go_to(std::uint32_t recno);
  void skip(long n = 1);
  bool seek(const Value& key);
  // Stands on the first admitted record at or after a position of the
  // current order (as a pass over it left off).
  void go_from(std::size_t position);
  // A pass over the current work area's order from its current record on,
  // with its filter, for run_record_pass().
  PassOrder pass_order();
  // Every admitted record's line from the current record on, made by
  // `make_line` and written in order by `write`: side by side as
  // run_record_pass() makes them and, from a record the pass could not
  // make, in single steps the ordinary way (which reports a failure as
  // always). Afterwards the work area stands at the end of the table.
  void pass(const MakeLine& make_line, const WriteLines& write, const PassOptions& options = {});
  std::uint32_t recno() const { return area().recno(); }
  std::uint32_t record_count() const { return area().table().record_count(); }
  bool eof() const { return area().eof(); }
  bool bof() const { return area().bof(); }
  bool found() const { return area().found(); }
  bool deleted() const { return area().deleted(); }

  // An empty text removes the filter; setting one does not move.
  void set_filter(std::string_view expression);
  // How the current work area scans ahead for its filter's next record.
  void set_scan_ahead(ScanAhead ahead) { area().set_scan_ahead(ahead); }

  // Appends every record of a batch delivered to be appended once (another
  // table, ".DBF" added), deleted ones included, copying the fields that
  // have a namesake here; everything is on the disk when this returns.
  // False, and nothing appended, when this table's last append took in this
  // very batch (the same bytes; see batch_mark.h). A number too large for
  // its field here ends the program with "field numeric overflow" (naming
  // the record and the field) before anything is written.
  bool append_batch(std::string_view file);

  // A field of the current work area by name; false (logical) when unknown.
  Value field(std::string_view name) const;
  // The expression's value on this scope; an unknown name or a failing
  // expression is reported and ends the program, as in a key or filter.
  Value evaluate(const Expression& expression);

  // Scope.
  int field_slot(std::string_view name) const override;
  Value field_value(int slot) const override { return area().field_value(slot); }
  std::string_view field_bytes(int slot) const override { return area().field_bytes(slot); }
  std::string_view stored_record() const override { return area().record(); }
  unsigned binding_generation() const override { return generation_; }
  Memory& memory() override { return memory_; }
  const Memory& memory() const override { return memory_; }
  bool exact() const override { return exact_; }

 private:
  template <typename F>
  void guarded(F&& move);
  [[noreturn]] void fatal(std::string_view text);
  Status try_open(const std::string& file, Table& table, platform::LinkRule links) const;
  Table open_table(std::string_view file, platform::LinkRule links = platform::LinkRule::kFollow);
  Table open_whole_table(std::string_view file);
  bool may_retry(const std::string& file, const Status& status);
  void append_records_of(const Table& source, std::string_view source_name, std::uint64_t mark);
  void check_numbers_fit(const Table& source, std::string_view source_name,
                         const std::vector<int>& source_field);
  // A failed write to a table: a full disk ends the program with "disk
  // full", any other failure with "write error FILE (code)".
  void check_table_write(const Status& s);
  // The host path written (empty when the index is kept in memory only).
  // `ahead`, when given, is the index written already: its first try at its
  // path only puts it in place.
  std::filesystem::path write_index(const IndexFile& index, const std::string& file, WrittenIndex* ahead);
  // The same for any way of writing it to a path: a failure is handled as
  // a failed index write.
  std::filesystem::path write_index_with(const std::string& file,
                                         const std::function<Status(const std::filesystem::path&)>& write,
                                         WrittenIndex* ahead);
  // Builds the index of the current work area's records 1..count through
  // sorted runs on disk and makes it the active index; false when the disk
  // was full and the user went on (nothing is active then). `ahead` as for
  // write_index().
  bool build_index_through_runs(std::string_view key_expression, const std::string& file, const Expression& key,
                                KeyType type, std::size_t width, WrittenIndex* ahead);

  platform::Drives& drives_;
  FailureReporter* reporter_;
  Memory memory_;
  std::map<int, WorkArea> areas_;
  int current_ = 1;
  unsigned generation_ = 1;
  bool exact_ = false;
  bool softseek_ = false;
  std::optional<std::filesystem::path> damaged_index_;
  std::size_t index_memory_ = index_memory_budget(std::nullopt);
  std::string operation_ = "DBUTILTY";
  int statement_ = 0;
};

// `name` with `extension` (".DBF") added when its last component has none.
std::string with_default_extension(std::string_view name, std::string_view extension);

}  // namespace tarsel::tables
