/*
 * Runs the table operations of a program on numbered work areas, one of which is current: opening,
 * indexing, moving, filtering, and merging a batch. A caller names itself through set_caller()
 * first, since reports carry that operation and statement. Errors of expressions and indexes
 * thrown during a move or an evaluation pass through guarded() to fatal(), while files that fail
 * to open go to may_retry(), which either lets the loop around it try again or ends the program.
 * generation_ goes up when an area is selected, opened or closed.
 */
#include "services/tables/database.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/cores.h"
#include "platform/program_exit.h"
#include "services/tables/batch_mark.h"
#include "services/tables/dbf_field_bytes.h"
#include "services/index/direct_key.h"
#include "services/tables/failure_end.h"
#include "services/tables/failure_text.h"
#include "services/index/parallel_keys.h"
#include "services/index/index_runs.h"
#include "services/tables/parallel_parts.h"
#include "util/ascii.h"
#include "util/dos_error_codes.h"

namespace tarsel::tables {
namespace {

// The DOS code shown for a file whose contents are not a table ("invalid data").
constexpr int kInvalidDataCode = 13;
// Records gathered before a write, which bounds the memory a merge takes: 9000 records go out as
// 4096, 4096 and 808.
constexpr std::size_t kAppendBatch = 4096;

// Cuts at the first dot of the last path part, so "C:\DATA\SALES.OLD.DBF" gives "SALES". use()
// takes this as the alias when none is given.
std::string base_name(std::string_view file) {
  const auto slash = file.find_last_of("\\/:");
  std::string base(file.substr(slash == std::string_view::npos ? 0 : slash + 1));
  const auto dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  return util::upper_ascii(base);
}

std::string replace_extension(std::string_view file, std::string_view extension) {
  const auto slash = file.find_last_of("\\/:");
  const auto dot = file.rfind('.');
  std::string out(file);
  // A dot before the last separator belongs to a directory: "DIR.X\SALES" keeps its whole name and
  // gets the extension added.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) out.resize(dot);
  return out + std::string(extension);
}

}  // namespace

// A dot anywhere in the last path part counts as an extension, even a trailing one, so "SALES."
// stays as it is.
std::string with_default_extension(std::string_view name, std::string_view extension) {
  const auto slash = name.find_last_of("\\/:");
  const auto last = name.substr(slash == std::string_view::npos ? 0 : slash + 1);
  if (last.find('.') != std::string_view::npos) return std::string(name);
  return std::string(name) + std::string(extension);
}

void Database::set_caller(std::string_view operation, int statement) {
  operation_ = std::string(operation);
  statement_ = statement;
}

// at() throws for a number without an entry; select() creates the entry before it makes a number
// current.
const WorkArea& Database::area() const { return areas_.at(current_); }

// Does not return: the reporter, if there is one, shows the text, and the exception then carries
// exit code 1. Callers rely on this and go on without a check.
void Database::fatal(std::string_view text) {
  if (reporter_) reporter_->fatal(operation_, statement_, text);
  throw ProgramExit(1, std::string(text));
}

template <typename F>
void Database::guarded(F&& move) {
  try {
    move();
  } catch (const UndefinedIdentifier& e) {
    fatal(e.what());
  } catch (const ExpressionError& e) {
    fatal(e.what());
  } catch (const IndexCorrupted& e) {
    // Noted before fatal(), which throws and would leave the path unrecorded.
    damaged_index_ = area().index_path();
    fatal(e.what());
  }
}

// ---- work areas ----------------------------------------------------------

void Database::select(int number) {
  // Zero or less asks for the lowest free area: with 1 and 2 in use it is 3. The search creates
  // the entry it stops at.
  if (number <= 0) {
    number = 1;
    while (areas_[number].in_use()) ++number;
  }
  // Creates the area if it is new, so that area() finds it.
  areas_[number];
  if (number != current_) ++generation_;
  current_ = number;
}

bool Database::select(std::string_view alias) {
  for (auto& [number, wa] : areas_)
    if (wa.in_use() && util::iequals_ascii(wa.alias(), alias)) {
      // The entry exists already, so select() inserts nothing into the map being walked.
      select(number);
      return true;
    }
  return false;
}

// Opens the table alone first, because only its header tells whether a memo file is needed, and
// then opens both together. `table` is assigned on success only, so a failed try leaves it as it
// was.
Status Database::try_open(const std::string& file, Table& table, platform::LinkRule links) const {
  const auto dbf = drives_.resolve_existing(file);
  if (!dbf) return Status::NotFound(file, util::dos_error::kFileNotFound);
  Table t;
  Status s = t.open(*dbf, std::nullopt, links);
  if (s.ok() && t.header().has_memo_fields()) {
    const std::string memo_name = replace_extension(file, ".DBT");
    const auto dbt = drives_.resolve_existing(memo_name);
    if (!dbt) return Status::NotFound(memo_name, util::dos_error::kFileNotFound);
    s = t.open(*dbf, *dbt, links);
    // The status names the memo file, so that the user is asked about the file that is at fault
    // and not about the table.
    if (!s.ok()) return Status(Status::NotFound(memo_name, s.code() ? s.code() : kInvalidDataCode));
  }
  if (!s.ok()) return s.kind() == Status::Kind::kCorruption ? Status::Corruption(file) : s;
  t.set_faults(&drives_.faults());
  table = std::move(t);
  return Status::Ok();
}

// Returns true or throws, so callers ignore the result and simply loop. A status of kNotFound
// brings its own file name, which may be that of the memo file; for the other kinds `file` is
// shown.
bool Database::may_retry(const std::string& file, const Status& status) {
  const std::string shown = status.kind() == Status::Kind::kNotFound ? status.message() : file;
  const int code = status.kind() == Status::Kind::kCorruption ? kInvalidDataCode : status.code();
  if (reporter_ && reporter_->retry_open(operation_, statement_, util::upper_ascii(shown), code)) return true;
  throw ProgramExit(1, open_end_reason(util::upper_ascii(shown), status));
}

void Database::check_table_write(const Status& s) {
  if (s.ok()) return;
  if (s.kind() == Status::Kind::kWriteFailed)
    end_on_write_failure(reporter_, operation_, statement_, util::upper_ascii(s.message()), s);
  // Any failure other than kWriteFailed is reported as a full disk.
  fatal("disk full");
}

// Each round resolves the name anew and starts with an empty table, so a file put in place while
// the user is asked is found by the next try.
Table Database::open_table(std::string_view name, platform::LinkRule links) {
  const std::string file = with_default_extension(name, ".DBF");
  for (;;) {
    Table table;
    const Status s = try_open(file, table, links);
    if (s.ok()) return table;
    may_retry(file, s);
  }
}

// A merge source is deleted once its records are appended, so it must be
// whole: a batch cut short, or with memos past the end of its memo file, is
// reported like a table that cannot be opened and stays as it is. Its
// bytes go into the catalogue, which others may read, so a link at either
// name (to a file of the user's) is refused as a file that cannot be opened.
Table Database::open_whole_table(std::string_view name) {
  const std::string file = with_default_extension(name, ".DBF");
  for (;;) {
    Table table = open_table(file, platform::LinkRule::kRefuse);
    // The count in the header is compared with the count the table itself gives; a difference is
    // treated as a batch cut short.
    if (table.header().record_count != table.record_count()) {
      may_retry(file, Status::Corruption(file));
    } else if (!table.whole()) {
      may_retry(file, Status::NotFound(replace_extension(file, ".DBT"), kInvalidDataCode));
    } else {
      return table;
    }
  }
}

void Database::use(std::string_view file, std::string_view alias) {
  // The old table is closed before the new one is opened, so the area is empty while the user is
  // asked to retry. The generation is raised here too, since open_table() may leave by an
  // exception.
  area().close();
  ++generation_;
  Table table = open_table(file);
  area().attach(std::move(table), alias.empty() ? base_name(file) : util::upper_ascii(alias));
  ++generation_;
}

void Database::close() {
  area().close();
  ++generation_;
}

void Database::close_all() {
  for (auto& [number, wa] : areas_) wa.close();
  ++generation_;
}

// ---- indexes -------------------------------------------------------------

void Database::set_index(std::string_view name) {
  const std::string file = with_default_extension(name, ".NTX");
  // The former index goes first: if the reading ends in an exception, the area is left without
  // one.
  area().close_index();
  IndexFile index;
  std::optional<std::filesystem::path> path;
  for (;;) {
    path = drives_.resolve_existing(file);
    const Status s = path ? IndexFile::read(*path, index, area().table().record_count()) : Status::NotFound(file, util::dos_error::kFileNotFound);
    if (s.ok()) break;
    // A corrupted index is not offered for a retry: its path is noted and the program ends.
    if (s.kind() == Status::Kind::kCorruption) {
      damaged_index_ = *path;
      fatal("index file corrupted");
    }
    // The index is named as it was asked for, not by the host path the
    // reading failed on.
    may_retry(file, s.kind() == Status::Kind::kNotFound ? Status::NotFound(file, s.code()) : s);
  }
  area().set_index(std::move(index), *path);
  // The record pointer still stands where the former order left it, so it is moved to the first
  // record of the new one.
  go_top();
}

void Database::close_indexes() { area().close_index(); }

void Database::build_index(std::string_view key_expression, std::string_view name) {
  build_index(key_expression, name, PresortedIndex{});
}

// Obtains the index in one of four ways: sorted ahead by the caller, built through runs on disk,
// from keys read straight out of the records, or from keys evaluated record by record. The first
// record fixes the type and width of the key, and work done ahead or direct reading is used only
// if it agrees with both. Each way ends with the index attached and the area at its top.
void Database::build_index(std::string_view key_expression, std::string_view name, PresortedIndex ahead) {
  const std::string file = with_default_extension(name, ".NTX");
  WorkArea& wa = area();
  wa.close_index();
  // The keys evaluated, or read straight from the records.
  std::string keys;
  platform::LargeBuffer direct_keys;
  KeyType type = KeyType::kText;
  std::size_t width = 0;
  std::size_t threads = 1;
  // Keys past the memory budget go through runs on disk; when the disk was
  // full there and the user went on, the index is kept in memory only.
  bool through_runs = false;
  bool in_memory_only = false;
  std::optional<IndexFile> presorted;
  WrittenIndex* written = nullptr;  // the index written ahead
  // A return inside this lambda leaves only the lambda; the code after it looks at through_runs
  // and presorted to see which way was taken.
  guarded([&] {
    const Expression key = Expression::compile(key_expression);
    const std::uint32_t count = wa.table().record_count();
    threads = threads_worth(count, platform::usable_cores());
    wa.go_to(count > 0 ? 1 : 0);  // end of table when empty: the key of blank fields gives the width
    const Value first = key.evaluate(*this);
    type = key_type_of(first);
    width = key_width_of(first);
    if (width == 0) fatal("zero length index key");
    const bool ahead_fits = ahead.type == type && ahead.width == width;
    written = ahead.written && ahead_fits ? &*ahead.written : nullptr;
    if (ahead.sorted && ahead_fits) {
      presorted = std::move(ahead.sorted);
      return;
    }
    // An index written ahead takes this way whatever its size, because its file only has to be
    // committed and read back.
    if (written || in_memory_build_bytes(count, width) > index_memory_) {
      through_runs = build_index_through_runs(key_expression, file, key, type, width, written);
      if (through_runs) return;
      // Reached when the disk was full and the user chose to go on: the index is built below but
      // not written, and the file written ahead is dropped from use.
      in_memory_only = true;
      written = nullptr;
    }
    const std::optional<DirectKey> direct = direct_key(key_expression, wa.table());
    if (direct && direct->type == type && direct->width == width) {
      direct_keys = direct_keys_of_records(*direct, wa.table(), KeyingOptions{threads, true});
      return;
    }
    // Widened before the multiplication, so that many records with a wide key do not wrap at 32
    // bits.
    keys.reserve(static_cast<std::size_t>(count) * width);
    // Record numbers start at 1 and the keys lie in record order without separators, so the key of
    // record r begins at (r - 1) * width.
    for (std::uint32_t r = 1; r <= count; ++r) {
      wa.go_to(r);
      append_key(key.evaluate(*this), type, width, keys);
    }
  });
  if (through_runs) {
    go_top();
    return;
  }
  const std::string_view key_bytes =
      direct_keys.data() ? std::string_view(direct_keys.data(), direct_keys.size()) : std::string_view(keys);
  IndexFile index = presorted
                        ? std::move(*presorted)
                        : IndexFile::from_keys(std::string(key_expression), type, width, key_bytes, threads);
  // Frees the key bytes before the file is written, to lower the peak of memory. key_bytes points
  // into these buffers and must not be read from here on.
  direct_keys = {};
  keys = {};
  std::filesystem::path path = in_memory_only ? std::filesystem::path() : write_index(index, file, written);
  wa.set_index(std::move(index), std::move(path));
  go_top();
}

// Returns false when the disk was full and the user went on, with no index attached, so that
// build_index() can fall back to memory. On true the index is attached, but moving to its top is
// left to the caller.
bool Database::build_index_through_runs(std::string_view key_expression, const std::string& file,
                                        const Expression& key, KeyType type, std::size_t width,
                                        WrittenIndex* ahead) {
  WorkArea& wa = area();
  const Table& table = wa.table();
  const std::size_t count = table.record_count();
  const std::optional<DirectKey> direct = direct_key(key_expression, table);
  const bool read_directly = direct && direct->type == type && direct->width == width;
  RunsBuild build{std::string(key_expression), type, width, count, threads_worth(count, platform::usable_cores()),
                  index_memory_, {}};
  std::string one;
  // Fills `out` with the keys of the zero-based positions from `from` up to but not including
  // `to`. With a width of 8, positions 100 to 103 are records 101, 102 and 103, at offsets 0, 8
  // and 16.
  build.keys_of = [&](std::size_t from, std::size_t to, char* out) {
    if (read_directly) {
      direct_keys_of_range(*direct, table, KeyingOptions{build.threads, true}, from, to, out);
      return;
    }
    for (std::size_t i = from; i < to; ++i) {
      wa.go_to(static_cast<std::uint32_t>(i + 1));
      one.clear();
      append_key(key.evaluate(*this), type, width, one);
      // Copies exactly `width` bytes, so append_key() has to have produced that many.
      std::memcpy(out + (i - from) * width, one.data(), width);
    }
  };
  std::filesystem::path written = write_index_with(
      file, [&](const std::filesystem::path& path) { return write_index_through_runs(path, build, &drives_.faults()); },
      ahead);
  if (written.empty()) return false;
  IndexFile index;
  // The finished file is read back, which also checks it against the record count; a failure here
  // ends the program without a retry.
  if (const Status s = IndexFile::read(written, index, count); !s.ok()) fatal(s.message());
  wa.set_index(std::move(index), std::move(written));
  return true;
}

std::filesystem::path Database::write_index(const IndexFile& index, const std::string& file, WrittenIndex* ahead) {
  return write_index_with(
      file, [&](const std::filesystem::path& path) { return index.write(path, &drives_.faults()); }, ahead);
}

// Repeats the writing until it succeeds, the user gives up, or the disk is full. An empty path
// means that the user went on with a full disk and that there is no file; both callers have to
// allow for it.
std::filesystem::path Database::write_index_with(const std::string& file,
                                                 const std::function<Status(const std::filesystem::path&)>& write,
                                                 WrittenIndex* ahead) {
  // The index written ahead serves the first try at its path only: a retry
  // writes it anew.
  const auto first_write = [&](const std::filesystem::path& path) {
    // The file written ahead counts only if it was made for the very path the name resolves to
    // now.
    if (!ahead || ahead->path() != path) return write(path);
    WrittenIndex written = std::move(*ahead);
    // Cleared before the commit, so that a failed commit is followed by a full write in the next
    // round. Only the local pointer changes, not the caller's.
    ahead = nullptr;
    return written.commit();
  };
  for (;;) {
    // Resolved in each round, since the answer may change between tries.
    const auto path = drives_.resolve_for_create(file);
    const Status s = path ? first_write(*path) : Status::NotFound(file, util::dos_error::kPathNotFound);
    if (s.ok()) return *path;
    if (s.kind() == Status::Kind::kDiskFull) {
      // Going on keeps the new index in memory only.
      if (reporter_ && reporter_->continue_disk_full(operation_, statement_)) return {};
      throw ProgramExit(1, s.host_reason().empty() ? "disk full" : s.host_reason());
    }
    if (s.kind() == Status::Kind::kWriteFailed) end_on_write_failure(reporter_, operation_, statement_, file, s);
    may_retry(file, s);
  }
}

// ---- positioning ---------------------------------------------------------

void Database::go_top() {
  // The moves go through guarded() because a filter or an index key may be evaluated on the way,
  // and its errors have to end in a report.
  guarded([&] { area().go_top(*this); });
}
void Database::go_bottom() {
  guarded([&] { area().go_bottom(*this); });
}
void Database::go_to(std::uint32_t recno) {
  guarded([&] { area().go_to(recno); });
}
void Database::skip(long n) {
  guarded([&] { area().skip(n, *this); });
}
bool Database::seek(const Value& key) {
  // Set outside the lambda, which has no other way to hand back its result.
  bool found = false;
  guarded([&] { found = area().seek(key, softseek_, *this); });
  return found;
}

void Database::go_from(std::size_t position) {
  guarded([&] { area().go_from(position, *this); });
}

// Gathers what a record pass needs to know of the current area: its table, index, position and
// filter, with the shared memory and the exact setting.
PassOrder Database::pass_order() {
  WorkArea& wa = area();
  return PassOrder{wa.table(), wa.index(), wa.position(), wa.filter(), &memory_, exact_};
}

void Database::pass(const MakeLine& make_line, const WriteLines& write, const PassOptions& options) {
  // run_record_pass() handles what it can and returns the position to go on from; the loop below
  // takes the remaining records one at a time.
  go_from(run_record_pass(pass_order(), options, make_line, write));
  std::string line;
  for (; !eof(); skip(1)) {
    line.clear();
    std::string_view group;
    // make_line() may decline a record by returning false, and nothing is written for it. The line
    // is emptied in each round, so no text carries over.
    if (make_line(*this, line, group)) write(group, line, 1);
  }
}

void Database::set_filter(std::string_view expression) {
  // An empty expression, or one of spaces only, removes the filter. Neither case moves the record
  // pointer.
  if (expression.find_first_not_of(' ') == std::string_view::npos) {
    area().set_filter(std::nullopt);
    return;
  }
  guarded([&] { area().set_filter(Expression::compile(expression)); });
}

// ---- writing -------------------------------------------------------------

bool Database::append_batch(std::string_view name) {
  if (!area().in_use()) fatal("database required");
  const Table source = open_whole_table(name);
  const std::uint64_t mark = batch_mark(source);
  // The header keeps a single mark, so this recognises the batch appended last. Returning false
  // tells the caller that nothing was added.
  if (area().table().header().appended_batch == mark) return false;
  append_records_of(source, base_name(name), mark);
  return true;
}

// A number that its field here cannot hold would be stored as asterisks
// and read back as 0: the whole batch is checked before a byte is written,
// so that it can be mended and appended whole.
void Database::check_numbers_fit(const Table& source, std::string_view source_name,
                                 const std::vector<int>& source_field) {
  const Table& target = area().table();
  for (std::uint32_t r = 1; r <= source.record_count(); ++r) {
    const std::string_view from = source.record(r);
    for (std::size_t f = 0; f < source_field.size(); ++f) {
      const DbfField& field = target.fields()[f];
      // Skips fields that are not numeric here and those the source does not have, marked by -1.
      if (field.type != 'N' || source_field[f] < 0) continue;
      const Value v = source.field_value(from, source_field[f]);
      if (v.is_number() && !number_fits(field, v.as_double()))
        fatal(numeric_overflow_text(source_name, r, field.name));
    }
  }
}

// Maps the fields by name, checks the numbers, writes the records in batches, and counts them in
// with one commit at the end. The order matters: until commit_records() the new records are on
// disk but not part of the table.
void Database::append_records_of(const Table& source, std::string_view source_name, std::uint64_t mark) {
  WorkArea& wa = area();
  Table& target = wa.table();
  // Indexed by target field and holding the source field, or -1 where the source has none of that
  // name.
  std::vector<int> source_field(target.fields().size(), -1);
  for (std::size_t f = 0; f < target.fields().size(); ++f)
    source_field[f] = source.field_index(target.fields()[f].name);
  check_numbers_fit(source, source_name, source_field);
  std::vector<std::string> batch;
  // The records go to the disk in batches, but the table counts them only
  // once all of them are there: a merge cut short by a crash adds none.
  auto flush = [&] {
    if (batch.empty()) return;
    check_table_write(target.write_records(batch));
    batch.clear();
  };
  for (std::uint32_t r = 1; r <= source.record_count(); ++r) {
    const std::string_view from = source.record(r);
    // Starting from a blank record leaves fields unknown to the source blank.
    std::string rec = target.blank_record();
    // The first byte is the deletion flag, so a record deleted in the batch arrives deleted.
    rec[0] = Table::deleted(from) ? '*' : ' ';
    for (std::size_t f = 0; f < source_field.size(); ++f)
      if (source_field[f] >= 0)
        check_table_write(
            target.encode_field(static_cast<int>(f), source.field_value(from, source_field[f]), rec));
    batch.push_back(std::move(rec));
    if (batch.size() == kAppendBatch) flush();
  }
  // Writes the last, partly filled batch, which has to be on disk before the commit counts it.
  flush();
  // The record count and the mark go in with the same call, so append_batch() can tell a batch
  // already counted from one that was interrupted.
  check_table_write(target.commit_records(today_local(), mark));
  wa.refresh();
  // The table has grown, so an area standing at the end has to be placed at the end again.
  if (wa.eof()) wa.go_end();
}

// ---- names ---------------------------------------------------------------

int Database::field_slot(std::string_view name) const {
  // Uses find() and not area(), so that a missing or closed area gives -1 instead of an exception.
  const auto it = areas_.find(current_);
  if (it == areas_.end() || !it->second.in_use()) return -1;
  return it->second.table().field_index(name);
}

Value Database::evaluate(const Expression& expression) {
  Value value;
  guarded([&] { value = expression.evaluate(*this); });
  return value;
}

Value Database::field(std::string_view name) const {
  const int slot = field_slot(name);
  // An unknown name gives an empty Value, and it is left to the caller to decide whether that is
  // an error.
  return slot < 0 ? Value() : area().field_value(slot);
}

}  // namespace tarsel::tables
