/*
 * Writes a table front to back in one pass and goes back at the end for what is known only then.
 * create() writes the headers, set() fills the record held in memory and appends memo texts to the
 * memo file at once, add_record() appends the record, and finish() patches the record count and
 * the next free memo block. The calls must come in that order.
 */
#include "services/tables/table_writer.h"

#include "services/tables/dbf_field_bytes.h"
#include "services/tables/dbf_memo.h"
#include "services/tables/table.h"

namespace tarsel::tables {

std::filesystem::path TableWriter::memo_path_for(const std::filesystem::path& dbf) {
  std::filesystem::path p = dbf;
  const std::string ext = dbf.extension().string();
  // Only the first letter after the dot decides: "a.dbf" gives "a.dbt", "A.Dbf" gives "A.DBT", and
  // a name without extension gets ".DBT".
  const bool lower = !ext.empty() && ext[1] >= 'a' && ext[1] <= 'z';
  return p.replace_extension(lower ? ".dbt" : ".DBT");
}

Status TableWriter::create(const std::filesystem::path& dbf, std::vector<DbfField> fields, Date today) {
  if (today.blank()) today = today_local();
  header_ = make_dbf_header(std::move(fields), today);
  dbf_path_ = dbf;
  dbf_buffer_.resize(1 << 20);
  // Set before open(), since a file stream may ignore a buffer given to it later.
  dbf_.rdbuf()->pubsetbuf(dbf_buffer_.data(), static_cast<std::streamsize>(dbf_buffer_.size()));
  dbf_.open(dbf, std::ios::binary | std::ios::trunc);
  const std::string h = serialize_dbf_header(header_);
  dbf_.write(h.data(), static_cast<std::streamsize>(h.size()));
  if (header_.has_memo_fields()) {
    memo_buffer_.resize(1 << 20);
    memo_.rdbuf()->pubsetbuf(memo_buffer_.data(), static_cast<std::streamsize>(memo_buffer_.size()));
    memo_.open(memo_path_for(dbf), std::ios::binary | std::ios::trunc);
    const std::string mh = MemoFile::header_block(1);
    memo_.write(mh.data(), static_cast<std::streamsize>(mh.size()));
    if (!memo_) return Status::IoError("cannot create " + memo_path_for(dbf).string());
  }
  record_.assign(header_.record_length, ' ');
  if (!dbf_) return Status::IoError("cannot create " + dbf.string());
  return Status::Ok();
}

void TableWriter::set(std::string_view field, const Value& value) {
  // A name the table lacks is passed over silently.
  const int i = header_.find_field(field);
  if (i >= 0) set(i, value);
}

void TableWriter::set(int field, const Value& value) {
  const DbfField& f = header_.fields[static_cast<std::size_t>(field)];
  std::string bytes = field_bytes_of(f, value);
  // Empty text takes no memo block and keeps the bytes from field_bytes_of.
  if (f.type == 'M' && value.is_text() && !value.as_text().empty()) {
    const std::string memo = MemoFile::encode(value.as_text());
    memo_.write(memo.data(), static_cast<std::streamsize>(memo.size()));
    bytes = memo_pointer_bytes(f, next_block_);
    // The encoding must fill whole blocks, or later pointers would be off: two blocks written at
    // block 1 make the next memo start at 3.
    next_block_ += static_cast<std::uint32_t>(memo.size() / MemoFile::kBlockSize);
  }
  record_.replace(static_cast<std::size_t>(f.offset), bytes.size(), bytes);
}

void TableWriter::add_record() {
  dbf_.write(record_.data(), static_cast<std::streamsize>(record_.size()));
  ++header_.record_count;
  // This also clears the deletion mark in byte 0, so set_deleted() holds for one record.
  record_.assign(header_.record_length, ' ');
}

Status TableWriter::finish() {
  // The end mark goes out before the seek, while the position is still behind the last record.
  dbf_.put(kDbfEndOfFile);
  dbf_.seekp(1);
  const std::string cd = serialize_count_and_date(header_);
  dbf_.write(cd.data(), static_cast<std::streamsize>(cd.size()));
  dbf_.close();
  if (memo_.is_open()) {
    memo_.seekp(0);
    const std::string mh = MemoFile::header_block(next_block_).substr(0, 4);
    memo_.write(mh.data(), 4);
    memo_.close();
    if (memo_.fail()) return Status::IoError("cannot write the memo file");
  }
  // Stream errors stick, so a write that failed in add_record() is reported here.
  if (dbf_.fail()) return Status::IoError("cannot write " + dbf_path_.string());
  return Status::Ok();
}

}  // namespace tarsel::tables
