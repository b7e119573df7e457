#pragma once
// One open dBASE III table: its header, its records (read through a memory
// map, so a catalogue of a million records costs no reading up front) and
// its memo file. Records are numbered from 1.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/dbf_header.h"
#include "services/tables/dbf_mapped_file.h"
#include "services/tables/dbf_memo.h"
#include "services/tables/value.h"

namespace tarsel::tables {

class Table {
 public:
  // Opens `dbf`; `memo` is the memo file, needed when the header declares
  // memo fields. A header that does not fit the file is a Corruption. Both
  // must be regular files; `links` says whether a link at either name is
  // read through.
  Status open(const std::filesystem::path& dbf, const std::optional<std::filesystem::path>& memo,
              platform::LinkRule links = platform::LinkRule::kFollow);
  void close();

  const DbfHeader& header() const { return header_; }
  const std::vector<DbfField>& fields() const { return header_.fields; }
  int field_index(std::string_view name) const { return header_.find_field(name); }
  // Records present in the file (never more than the file holds).
  std::uint32_t record_count() const { return count_; }

  // The record's raw bytes, deleted mark first; `recno` in 1..record_count().
  // A record next to the one read before comes through the memory map; one
  // far from it (a step in index order, a seek) is read from the file into
  // one of kRecentRecords buffers, so that a look at one record of a large
  // table costs no page fault of the map. The bytes stay valid until as
  // many other records have been read that way, or the table is written.
  std::string_view record(std::uint32_t recno) const;
  static constexpr std::size_t kRecentRecords = 8;
  // A record and a memo text always through the maps, touching nothing the
  // reads above remember: safe from several threads at once (while nothing
  // writes the table).
  std::string_view record_in_map(std::uint32_t recno) const;
  std::string_view memo_text_in_map(std::string_view raw_field) const;
  // A reading thread's own descriptors of the files (each empty when none
  // could be had: its reads then go through the table's).
  struct OwnDescriptors {
    OwnDescriptor table, memo;
  };
  OwnDescriptors own_descriptors() const;
  // The same read from the files into the caller's buffers, mapping
  // nothing, through `own` when given: for reads in no order (an index's),
  // where each read through the maps would map the pages around it as
  // well. Empty when the record cannot be read.
  std::string_view record_by_read(std::uint32_t recno, std::string& buffer, const OwnDescriptors* own = nullptr) const;
  std::string_view memo_text_by_read(std::string_view raw_field, std::string& buffer,
                                     const OwnDescriptors* own = nullptr) const;
  // For a pass that reads the files in large pieces itself: the bytes of
  // out.size() / record length records from `first` on, and out.size()
  // bytes of the memo file from `offset` on, read from the files.
  Status read_records(std::uint32_t first, std::string& out) const;
  Status read_memo_bytes(std::uint64_t offset, std::string& out) const { return memo_.read_at(offset, out); }
  // Where the memo a memo field names begins in the memo file; nothing
  // when its text is empty without a read (no memo file, no block or one
  // that starts no memo). Its text is memo_in() of the bytes from there.
  std::optional<std::uint64_t> memo_start(std::string_view raw_field) const;
  MemoForm memo_form() const { return memo_.form(); }
  std::uint64_t memo_file_size() const { return memo_.size(); }
  // For reads of many records and memos at once (gathered_reads.h,
  // memo_window.h): the files, where a record starts, and the text of a
  // memo in `rest`, the memo file's bytes from memo_start() on (`to_end`
  // when they reach the file's end), as memo_text_by_read() reads it;
  // nothing when the memo may go on past them.
  const MappedFile& table_file() const { return dbf_; }
  const MappedFile& memo_file() const { return memo_.file(); }
  std::uint64_t record_offset(std::uint32_t recno) const {
    return header_.header_length + static_cast<std::uint64_t>(recno - 1) * header_.record_length;
  }
  std::optional<std::string_view> memo_text_in(std::string_view rest, bool to_end) const {
    return memo_.text_in(rest, to_end);
  }
  // Lets go of the mapped pages under records first..last and under a memo
  // text from memo_text_in_map(); they come back on the next touch.
  void release_records(std::uint32_t first, std::uint32_t last) const;
  void release_memo_text(std::string_view text) const { memo_.release(text); }
  // Lets go of every mapped page of both files.
  void release_maps() const;
  static bool deleted(std::string_view record) { return !record.empty() && record[0] == '*'; }
  std::string_view raw_field(std::string_view record, int field) const;
  // The text of a memo field's memo (empty when none or past the memo file).
  std::string_view memo_text(std::string_view raw_field) const;
  Value field_value(std::string_view record, int field) const;
  // True when the header's record count matches the records in the file
  // and every memo field names a memo inside the memo file, within the
  // longest memo read (kMemoCap).
  bool whole() const;
  Value blank_value(int field) const;
  // A record of blanks, not deleted.
  std::string blank_record() const;

  // Stores `value` into the field's bytes of `record` (memo texts are
  // appended to the memo file).
  Status encode_field(int field, const Value& value, std::string& record);
  // An append in two halves, so that a batch may be written in parts:
  // records are written after the last counted one (and after those written
  // before), but the header counts them only once commit_records() has
  // flushed them and their memos, and updated the count and the date. A
  // crash in between leaves bytes past the counted records, which are not
  // read, and memos that no record names.
  Status write_records(const std::vector<std::string>& records);
  // A non-zero `appended_batch` is stored in the header by the same write
  // as the new record count (DbfHeader::appended_batch).
  Status commit_records(Date today, std::uint64_t appended_batch = 0);
  // Writes ask `faults` whether they are to fail.
  void set_faults(platform::FileFaults* faults) {
    dbf_.set_faults(faults);
    memo_.set_faults(faults);
  }
  // False when the table or its memo file could be opened for reading only
  // (read-only media, no write permission): nothing may be written.
  bool writable() const { return dbf_.writable() && (!memo_.is_open() || memo_.writable()); }
  // Not writable only because the table or its memo file is reached through
  // a link or has a second name, which is never written through.
  bool kept_from_writing() const {
    return dbf_.kept_from_writing() || (memo_.is_open() && memo_.kept_from_writing());
  }
  // The table and memo files' bytes as mapped (the memo's empty without one).
  std::string_view file_bytes() const { return dbf_.bytes(); }
  std::string_view memo_bytes() const { return memo_.bytes(); }

 private:
  Status read_header();
  // The block a memo field names; nothing when it names none readably.
  std::optional<std::uint32_t> memo_block(std::string_view raw_field) const;
  bool holds_memo(std::string_view raw_field) const;
  MappedFile dbf_;
  MemoFile memo_;
  DbfHeader header_;
  std::uint32_t count_ = 0;
  bool binary_memo_pointers_ = false;  // Visual FoxPro's 4-byte memo fields
  std::uint32_t written_ = 0;  // records written past count_, not yet counted
  void forget_recent_records();

  mutable std::uint32_t last_read_ = 0;  // the record read last, through the map or into recent_
  mutable bool last_in_map_ = true;
  mutable std::size_t last_slot_ = 0;
  mutable std::array<std::string, kRecentRecords> recent_;
  mutable std::array<std::uint32_t, kRecentRecords> recent_recno_{};
  mutable std::size_t recent_next_ = 0;
};

// Today's date on the host clock.
Date today_local();

}  // namespace tarsel::tables
