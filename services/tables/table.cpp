/*
 * Reads a DBF table with its memo file and appends records to it. The header read at opening gives
 * the record offsets, the field layout and the memo file's form. Reading goes from a record's raw
 * bytes, taken from the file map or from copies read into memory, to a field's slice of them and
 * then to a value. Appending goes the other way: values are encoded into a record, batches of
 * records are written behind those counted, and a commit then raises the count. Until that commit,
 * the reading methods keep to the old count.
 */
#include "services/tables/table.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "services/tables/binary_fields.h"
#include "services/tables/dbf_field_bytes.h"
#include "services/tables/dbf_number.h"
#include "services/tables/table_version.h"
#include "util/dos_error_codes.h"

namespace tarsel::tables {

// The tm structure counts years from 1900 and months from 0, hence the two additions. A day that
// from_ymd refuses becomes the default Date.
Date today_local() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(Date());
}

namespace {

// Cuts or pads with blanks to exactly `width` bytes. write_records relies on this, as one record
// of another length would shift those behind it.
std::string fit(std::string_view s, int width) {
  std::string out(s.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

}  // namespace

Status Table::open(const std::filesystem::path& dbf, const std::optional<std::filesystem::path>& memo,
                   platform::LinkRule links) {
  close();
  if (Status s = dbf_.open(dbf, links); !s.ok()) return s;
  if (Status s = read_header(); !s.ok()) {
    close();
    return s;
  }
  // The header has to be read first, since its version byte selects the memo form. A table with
  // memo fields but no memo path still opens, and its memo texts then read as empty.
  if (header_.has_memo_fields() && memo) {
    if (Status s = memo_.open(*memo, table_version(header_.version).memo, links); !s.ok()) {
      close();
      return s;
    }
  }
  return Status::Ok();
}

Status Table::read_header() {
  if (Status s = parse_dbf_header(dbf_.bytes(), dbf_.size(), header_); !s.ok()) return s;
  // The count in use takes the file's size into account and so can differ from the header's own,
  // which whole() compares with it.
  count_ = header_.records_present(dbf_.size());
  binary_memo_pointers_ = table_version(header_.version).visual_foxpro;
  return Status::Ok();
}

void Table::close() {
  dbf_.close();
  memo_.close();
  header_ = DbfHeader();
  count_ = 0;
  written_ = 0;
  forget_recent_records();
}

// The view points into the map or into one of the recent_ copies, so it holds only until that
// copy's slot is filled again. Though const, the call updates the record of recent reads. Asked
// for 10, 11 and 12 on a fresh table, it reads 10 into a slot, finds 11 in no slot and takes it
// from the map, then takes 12 from the map without searching the slots.
std::string_view Table::record(std::uint32_t recno) const {
  if (recno < 1 || recno > count_) return {};
  const std::uint64_t at = record_offset(recno);
  const auto mapped = [&] {
    return dbf_.bytes().substr(static_cast<std::size_t>(at), header_.record_length);
  };
  if (recno == last_read_) return last_in_map_ ? mapped() : std::string_view(recent_[last_slot_]);
  // Next to the record read last: through the map, whose page is most
  // likely mapped already (or mapped with its neighbours by one fault).
  const bool next_to_last = recno + 1 == last_read_ || recno == last_read_ + 1;
  last_read_ = recno;
  if (next_to_last && last_in_map_) {
    dbf_.note_read(header_.record_length);
    return mapped();
  }
  // Reached also for a neighbour of a record that came from a slot: stepping among recent records
  // may find a copy here and spare the map.
  for (std::size_t i = 0; i < kRecentRecords; ++i)
    if (recent_recno_[i] == recno) {
      last_in_map_ = false;
      last_slot_ = i;
      return recent_[i];
    }
  if (next_to_last) {
    last_in_map_ = true;
    dbf_.note_read(header_.record_length);
    return mapped();
  }
  // The slots are filled in turn, so the copy replaced is the one loaded longest ago, even if it
  // was used since.
  const std::size_t slot = recent_next_;
  recent_next_ = (recent_next_ + 1) % kRecentRecords;
  recent_[slot].resize(header_.record_length);
  // Cleared before the read, because a failed read may leave the buffer partly overwritten while
  // the slot still carries its former record number.
  recent_recno_[slot] = 0;
  if (!dbf_.read_at(at, recent_[slot]).ok()) {
    last_in_map_ = true;
    return mapped();
  }
  recent_recno_[slot] = recno;
  last_in_map_ = false;
  last_slot_ = slot;
  return recent_[slot];
}

// Leaves the recent copies and the last-read state alone, so a view that record() gave earlier is
// not overwritten by this call.
std::string_view Table::record_in_map(std::uint32_t recno) const {
  if (recno < 1 || recno > count_) return {};
  const std::uint64_t at = record_offset(recno);
  return dbf_.bytes().substr(static_cast<std::size_t>(at), header_.record_length);
}

std::string_view Table::memo_text_in_map(std::string_view raw) const {
  if (!memo_.is_open()) return {};
  const std::optional<std::uint32_t> block = memo_block(raw);
  return block ? memo_.text_in_map(*block) : std::string_view();
}

Table::OwnDescriptors Table::own_descriptors() const {
  OwnDescriptors own{OwnDescriptor(dbf_), {}};
  if (memo_.is_open()) own.memo = OwnDescriptor(memo_.file());
  return own;
}

// The view returned lies in `buffer` and lasts as long as the caller leaves that unchanged. An
// empty view means a record number out of range or a failed read. Without own descriptors, -1 is
// passed in their place.
std::string_view Table::record_by_read(std::uint32_t recno, std::string& buffer, const OwnDescriptors* own) const {
  if (recno < 1 || recno > count_) return {};
  buffer.resize(header_.record_length);
  const std::uint64_t at = record_offset(recno);
  if (!dbf_.read_at(at, buffer, own ? own->table.get() : -1).ok()) return {};
  return buffer;
}

std::string_view Table::memo_text_by_read(std::string_view raw, std::string& buffer, const OwnDescriptors* own) const {
  if (!memo_.is_open()) return {};
  const std::optional<std::uint32_t> block = memo_block(raw);
  return block ? memo_.text_by_read(*block, buffer, own ? own->memo.get() : -1) : std::string_view();
}

// The size of `out` on entry sets how many bytes are read, so the caller sizes it to whole records
// first. `first` is not checked against the count here.
Status Table::read_records(std::uint32_t first, std::string& out) const {
  return dbf_.read_at(record_offset(first), out);
}

std::optional<std::uint64_t> Table::memo_start(std::string_view raw) const {
  if (!memo_.is_open()) return std::nullopt;
  const std::optional<std::uint32_t> block = memo_block(raw);
  return block ? memo_.start_of(*block) : std::nullopt;
}

// Both ends are included: 3 to 5 covers three record lengths from the start of record 3. The cast
// comes before the multiplication so that a large range does not overflow 32 bits.
void Table::release_records(std::uint32_t first, std::uint32_t last) const {
  if (first < 1 || last < first) return;
  const std::uint64_t at = record_offset(first);
  dbf_.release(at, static_cast<std::uint64_t>(last - first + 1) * header_.record_length);
}

void Table::release_maps() const {
  dbf_.release(0, dbf_.size());
  memo_.release_all();
}

// Records count from 1, so 0 marks an empty slot. With the last read set to 0 and in the map, a
// first request for record 1 counts as the next record and goes through the map.
void Table::forget_recent_records() {
  recent_recno_.fill(0);
  last_read_ = 0;
  last_in_map_ = true;
}

// The record must reach the field's offset, as substr throws std::out_of_range when a view ends
// before it.
std::string_view Table::raw_field(std::string_view record, int field) const {
  const DbfField& f = header_.fields[static_cast<std::size_t>(field)];
  return record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
}

std::string_view Table::memo_text(std::string_view raw) const {
  if (!memo_.is_open()) return {};
  const std::optional<std::uint32_t> block = memo_block(raw);
  return block ? memo_.text(*block) : std::string_view();
}

bool Table::whole() const {
  if (header_.record_count != count_) return false;
  if (!memo_.is_open()) return true;
  for (std::uint32_t r = 1; r <= count_; ++r)
    for (std::size_t f = 0; f < header_.fields.size(); ++f)
      if (header_.fields[f].type == 'M' && !holds_memo(raw_field(record(r), static_cast<int>(f)))) return false;
  return true;
}

std::optional<std::uint32_t> Table::memo_block(std::string_view raw) const {
  return memo_field_block(raw, binary_memo_pointers_);
}

bool Table::holds_memo(std::string_view raw) const {
  const std::optional<std::uint32_t> block = memo_block(raw);
  if (!block) return false;
  const MemoProblem problem = memo_.read_in_map(*block).problem;
  // Just these three problems deny the memo; with any other, the field still counts as holding
  // one.
  return problem != MemoProblem::kPastEnd && problem != MemoProblem::kInHeader && problem != MemoProblem::kCut;
}

Value Table::field_value(std::string_view record, int field) const {
  const DbfField& f = header_.fields[static_cast<std::size_t>(field)];
  const std::string_view raw = raw_field(record, field);
  switch (f.type) {
    case 'N':
      return Value::number(dbf_number_or_zero(raw), f.length, f.decimals);
    case 'D':
      return Value::date(Date::from_dbf(raw));
    case 'L':
      return Value::logical(!raw.empty() &&
                            (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y'));
    case 'M':
      return Value::text(std::string(memo_text(raw)));
    case 'I':
      return Value::number(integer_field(raw), 11, 0);
    case 'Y':
      // Currency is held as a whole number of ten-thousandths: 123456 becomes 12.3456.
      return Value::number(static_cast<double>(currency_field(raw)) / 10000, 20, 4);
    case 'B':
      return Value::number(double_field(raw), 20, display_field(f).decimals);
    case 'T':
      return Value::date(timestamp_field(raw).date);
    case '+':
      return Value::number(blank_binary(raw) ? 0 : long_field_dbase7(raw), 11, 0);
    case 'O':
      return Value::number(blank_binary(raw) ? 0 : double_field_dbase7(raw), 20, display_field(f).decimals);
    case '@':
      return Value::date(timestamp_field_dbase7(raw).date);
    default:
      return Value::text(std::string(raw));
  }
}

Value Table::blank_value(int field) const {
  // The switch below sees the type that display_field gives, which need not be the one stored in
  // the header.
  const DbfField f = display_field(header_.fields[static_cast<std::size_t>(field)]);
  switch (f.type) {
    case 'N':
      return Value::number(0, f.length, f.decimals);
    case 'D':
      return Value::date(Date());
    case 'L':
      return Value::logical(false);
    case 'M':
      return Value::text("");
    default:
      return Value::text(std::string(static_cast<std::size_t>(f.length), ' '));
  }
}

std::string Table::blank_record() const { return std::string(header_.record_length, ' '); }

// A text for a memo field goes to the memo file first, and the record receives the number of its
// block; an empty text appends nothing. The record is changed last, so a failure leaves it as it
// was.
Status Table::encode_field(int field, const Value& value, std::string& record) {
  const DbfField& f = header_.fields[static_cast<std::size_t>(field)];
  std::string bytes = field_bytes_of(f, value);
  if (f.type == 'M' && value.is_text() && !value.as_text().empty()) {
    if (!memo_.is_open()) return Status::IoError("no memo file", util::dos_error::kFileNotFound);
    std::uint32_t block = 0;
    if (Status s = memo_.append(value.as_text(), block); !s.ok()) return s;
    bytes = memo_pointer_bytes(f, block);
  }
  record.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length), bytes);
  return Status::Ok();
}

Status Table::write_records(const std::vector<std::string>& records) {
  std::string bytes;
  bytes.reserve(records.size() * header_.record_length + 1);
  for (const auto& r : records) bytes += fit(r, header_.record_length);
  bytes += kDbfEndOfFile;
  // Each batch starts where the one before it put its end mark. With 100 records counted and 10
  // written, the next batch goes to the place of record 111 and overwrites that mark. Since
  // written_ grows only after a successful write, a batch that failed is written over by the next
  // one.
  const std::uint64_t at =
      header_.header_length + static_cast<std::uint64_t>(count_ + written_) * header_.record_length;
  if (Status s = dbf_.write_at(at, bytes); !s.ok()) return s;
  written_ += static_cast<std::uint32_t>(records.size());
  return Status::Ok();
}

Status Table::commit_records(Date today, std::uint64_t appended_batch) {
  // Records and memos reach the disk before the count that makes them part
  // of the table.
  if (memo_.is_open())
    if (Status s = memo_.flush(); !s.ok()) return s;
  if (Status s = dbf_.flush(); !s.ok()) return s;
  header_.record_count = count_ + written_;
  header_.last_update = today;
  written_ = 0;
  // One write for the count and the batch's mark: a crash leaves both old
  // or both new, never a batch counted in but not marked.
  std::string changed = serialize_count_and_date(header_);
  // The write starts at byte 1 and must reach through the batch mark, so the header bytes between
  // the count and the mark are copied from the file as they stand. Byte 0 is kept while replacing,
  // so that positions match the file's, and then dropped. A batch of 0 means no mark, and the
  // shorter write is enough.
  if (appended_batch != 0) {
    changed = std::string(dbf_.bytes().substr(0, kAppendedBatchOffset)).replace(1, changed.size(), changed);
    changed = changed.substr(1) + serialize_appended_batch(appended_batch);
    header_.appended_batch = appended_batch;
  }
  if (Status s = dbf_.write_at(1, changed); !s.ok()) return s;
  count_ = header_.record_count;  // as the file says from here on
  forget_recent_records();
  if (Status s = dbf_.flush(); !s.ok()) return s;
  // The map has to be renewed before the header is read again, because read_header parses the
  // mapped bytes and works out the count from the file's size.
  if (Status s = dbf_.remap(); !s.ok()) return s;
  return read_header();
}

}  // namespace tarsel::tables
