/*
 * Reads table headers of three layouts into one DbfHeader and writes headers in the level-3
 * layout. parse_dbf_header() picks the layout from the version byte, and for version 04h also from
 * whether a level-7 field list fits. One routine then walks the field descriptors, guided by a
 * table of offsets for each layout. Lengths taken from the file are checked against the bytes at
 * hand before they are used to index them, and the caller's header is filled in only when the
 * whole parse succeeds.
 */
#include "services/tables/dbf_header.h"

#include <cstring>

#include "services/tables/value.h"
#include "util/ascii.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

constexpr std::size_t kPrologue = 32;
constexpr std::size_t kDescriptor = 32;
constexpr char kFieldListEnd = 0x0D;

using util::get_le16;
using util::get_le32;
using util::get_le64;

Date header_date(const unsigned char* p) {
  // The year byte is read in two ways: below 80 it counts from 2000, otherwise from 1900, so 26
  // and 126 both mean 2026. An impossible date becomes the blank date and does not fail the
  // header.
  const int year = p[0] < 80 ? 2000 + p[0] : 1900 + p[0];
  return Date::from_ymd(year, p[1], p[2]).value_or(Date());
}

constexpr std::size_t kPrologue7 = 68;
constexpr std::size_t kDescriptor7 = 48;
constexpr std::size_t kPrologue2 = 8;
constexpr std::size_t kDescriptor2 = 16;
constexpr std::size_t kHeader2 = 521;  // the prologue, room for 32 descriptors and the 0Dh

// The type a field is read as: F is a number; at level 7 an I is the
// big-endian long that + is, and a B is a binary memo.
char read_type(char stored, int level) {
  if (stored == 'F') return 'N';
  if (level == 7 && stored == 'I') return '+';
  if (level == 7 && stored == 'B') return 'G';
  return stored;
}

// Where a layout keeps a descriptor's parts.
struct DescriptorLayout {
  int level;
  std::size_t prologue, size, name_size, type, length, decimals;
};
// The numbers after the level are the prologue's size, the descriptor's size and the name's size,
// then the offsets of type, length and decimals within a descriptor.
constexpr DescriptorLayout kLevel3{3, kPrologue, kDescriptor, 11, 11, 16, 17};
constexpr DescriptorLayout kLevel7{7, kPrologue7, kDescriptor7, 32, 32, 33, 34};
constexpr DescriptorLayout kLevel2{2, kPrologue2, kDescriptor2, 11, 11, 12, 15};

Status parse_descriptor(const unsigned char* d, const DescriptorLayout& l, int offset, DbfField& f) {
  const char* name = reinterpret_cast<const char*>(d);
  // A name that fills its whole space has no ending zero byte, so the search for one is limited to
  // that space.
  f.name.assign(name, strnlen(name, l.name_size));
  f.stored_type = util::upper_ascii(static_cast<char>(d[l.type]));
  f.type = read_type(f.stored_type, l.level);
  f.length = d[l.length];
  f.decimals = d[l.decimals];
  f.flags = l.level == 3 ? d[18] : 0;
  // In levels 3 and 7 the decimals byte follows the length byte and serves as the high half of a
  // character field's length: 44 and 1 give 300. Level 2 keeps its decimals elsewhere, so its
  // length stays one byte.
  if (f.type == 'C' && l.level != 2) f.length = get_le16(d + l.length), f.decimals = 0;  // long character fields
  f.offset = offset;
  if (f.name.empty() || f.length == 0) return Status::Corruption("bad field descriptor");
  return Status::Ok();
}

// The descriptors from `l.prologue` up to the 0Dh, within `end`; the offset
// after the last field is returned through `offset`.
Status parse_field_list(std::string_view bytes, std::size_t end, const DescriptorLayout& l,
                        std::vector<DbfField>& fields, std::size_t& terminator) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Byte 0 of a record is its deleted mark, so the first field starts at 1.
  int offset = 1;
  std::size_t at = l.prologue;
  for (; at < end && bytes[at] != kFieldListEnd; at += l.size) {
    // A descriptor that would run past the end is refused before any of its bytes are read.
    if (at + l.size > end) return Status::Corruption("field list does not fit the header");
    DbfField f;
    if (Status s = parse_descriptor(p + at, l, offset, f); !s.ok()) return s;
    offset += f.length;
    fields.push_back(std::move(f));
  }
  // Reaching the end without meeting the 0Dh means the list was never closed, even if each
  // descriptor was readable.
  if (at >= end) return Status::Corruption("field list not ended");
  terminator = at;
  return Status::Ok();
}

int record_length_of(const std::vector<DbfField>& fields) {
  // Counts the deleted mark as well, in step with the offsets given out by parse_field_list().
  int used = 1;
  for (const auto& f : fields) used += f.length;
  return used;
}

// A version 04h table is dBASE IV's or dBASE 7's: the level-7 field list is
// the one that ends within the header and fills the record exactly.
bool has_level7_field_list(std::string_view bytes, const DbfHeader& h) {
  // The list is parsed into a scratch vector just to see whether it fits; parse_dbf_header()
  // parses it again in the layout chosen. The header length must already have been checked against
  // the bytes.
  std::vector<DbfField> fields;
  std::size_t terminator = 0;
  return h.header_length > kPrologue7 &&
         parse_field_list(bytes, h.header_length, kLevel7, fields, terminator).ok() &&
         record_length_of(fields) == h.record_length;
}

Status finish_header(DbfHeader& h, std::vector<DbfField> fields, DbfHeader& out) {
  // The record may be longer than its fields need, but not shorter, or the last field would reach
  // into the next record.
  if (record_length_of(fields) > h.record_length) return Status::Corruption("fields do not fit the record");
  h.fields = std::move(fields);
  out = std::move(h);
  return Status::Ok();
}

// The dBASE II layout.
Status parse_level2(std::string_view bytes, std::uint64_t file_size, DbfHeader& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  DbfHeader h;
  h.version = p[0];
  h.level = 2;
  h.record_count = get_le16(p + 1);
  // The date is stored here as month, day, year, unlike the year-first order that header_date()
  // reads.
  h.last_update = Date::from_ymd(p[5] < 80 ? 2000 + p[5] : 1900 + p[5], p[3], p[4]).value_or(Date());
  h.record_length = get_le16(p + 6);
  std::vector<DbfField> fields;
  std::size_t terminator = 0;
  const std::size_t end = std::min<std::size_t>(bytes.size(), kHeader2);
  if (Status s = parse_field_list(bytes, end, kLevel2, fields, terminator); !s.ok()) return s;
  // The records start after room for 32 descriptors, unless the file holds
  // its records exactly right after the 0Dh.
  const std::uint64_t records = std::uint64_t{h.record_count} * h.record_length;
  // With two fields the 0Dh is at 40, so ten records of 20 bytes make a tight file of 241 bytes.
  const std::uint64_t tight = terminator + 1 + records;
  // One byte more is accepted, for an end mark after the last record.
  const bool sized_tight = file_size == tight || file_size == tight + 1;
  // A file shorter than the full header area cannot have its records after it, so they too must
  // start right after the 0Dh.
  h.header_length = static_cast<std::uint16_t>(sized_tight || file_size < kHeader2 ? terminator + 1 : kHeader2);
  return finish_header(h, std::move(fields), out);
}

}  // namespace

bool memo_blocks_length_prefixed(std::uint8_t version) { return version == kDbfWithPrefixedMemo; }

int DbfHeader::find_field(std::string_view name) const {
  // Case is ignored and the first match wins, should a name occur twice.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (util::iequals_ascii(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool DbfHeader::has_memo_fields() const {
  // Only M counts; a level-7 B, read as G, does not.
  for (const auto& f : fields)
    if (f.type == 'M') return true;
  return false;
}

std::uint32_t DbfHeader::records_present(std::uint64_t file_size) const {
  // Also keeps a zero record length out of the division below.
  if (record_length == 0 || file_size <= header_length) return 0;
  // Only whole records count: after a header of 97 bytes, 320 bytes hold 6 records of 50, even if
  // the header claims 10.
  const std::uint64_t fit = (file_size - header_length) / record_length;
  return fit < record_count ? static_cast<std::uint32_t>(fit) : record_count;
}

Status parse_dbf_header(std::string_view bytes, std::uint64_t file_size, DbfHeader& out) {
  // Tested first because this layout has a prologue of 8 bytes, and a valid file of it may be too
  // short for the check below.
  if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == kDbf2 && bytes.size() > kPrologue2 &&
      file_size > kPrologue2)
    return parse_level2(bytes, file_size, out);
  if (bytes.size() < kPrologue + 1 || file_size < kPrologue + 1)
    return Status::Corruption("header cut short");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  DbfHeader h;
  h.version = p[0];
  h.last_update = header_date(p + 1);
  h.record_count = get_le32(p + 4);
  h.header_length = get_le16(p + 8);
  h.record_length = get_le16(p + 10);
  h.language_driver = p[29];
  h.appended_batch = get_le64(p + kAppendedBatchOffset);
  // This must precede the field lists, which are read up to the header length without looking at
  // the size of `bytes` again.
  if (h.header_length < kPrologue + 1 || h.header_length > file_size || h.header_length > bytes.size())
    return Status::Corruption("header length does not fit the file");
  const bool level7 = h.version == kDbf7WithMemo || (h.version == 0x04 && has_level7_field_list(bytes, h));
  if (level7) h.level = 7;
  std::vector<DbfField> fields;
  std::size_t terminator = 0;
  if (Status s = parse_field_list(bytes, h.header_length, level7 ? kLevel7 : kLevel3, fields, terminator); !s.ok())
    return s;
  return finish_header(h, std::move(fields), out);
}

DbfHeader make_dbf_header(std::vector<DbfField> fields, Date today) {
  DbfHeader h;
  h.last_update = today;
  int offset = 1;
  for (auto& f : fields) {
    // Ten characters leave room for a zero byte in the 11 bytes of the stored name.
    f.name = util::upper_ascii(f.name.substr(0, 10));
    f.offset = offset;
    offset += f.length;
  }
  h.fields = std::move(fields);
  // Has to follow the move of the fields into the header, which is where has_memo_fields() looks
  // for them.
  h.version = h.has_memo_fields() ? kDbfWithMemo : kDbfPlain;
  h.record_length = static_cast<std::uint16_t>(offset);
  // Three fields give 32 + 96 + 1 = 129 bytes, the last one being the 0Dh.
  h.header_length = static_cast<std::uint16_t>(kPrologue + kDescriptor * h.fields.size() + 1);
  return h;
}

std::string serialize_count_and_date(const DbfHeader& h) {
  std::string s(7, '\0');
  int y = 0, m = 0, d = 0;
  h.last_update.ymd(y, m, d);
  // 2026 is stored as 126, which header_date() turns back into 2026. A blank date is stored as
  // three zeros and reads back as blank, there being no month 0.
  s[0] = static_cast<char>(y >= 1900 ? y - 1900 : y % 100);
  s[1] = static_cast<char>(m);
  s[2] = static_cast<char>(d);
  util::put_le32(&s[3], h.record_count);
  return s;
}

std::string serialize_appended_batch(std::uint64_t mark) {
  std::string s(kAppendedBatchSize, '\0');
  util::put_le64(s.data(), mark);
  return s;
}

std::string serialize_dbf_header(const DbfHeader& h) {
  // Starts out as zeros, so whatever is not set below is zero, including the rest of each name.
  // The header length must have room for the fields and the 0Dh, as make_dbf_header() computes it.
  std::string s(h.header_length, '\0');
  s[0] = static_cast<char>(h.version);
  s.replace(1, 7, serialize_count_and_date(h));
  util::put_le16(&s[8], h.header_length);
  util::put_le16(&s[10], h.record_length);
  s.replace(kAppendedBatchOffset, kAppendedBatchSize, serialize_appended_batch(h.appended_batch));
  std::size_t at = kPrologue;
  for (const auto& f : h.fields) {
    std::memcpy(&s[at], f.name.data(), f.name.size());
    s[at + 11] = f.type;
    const bool long_char = f.type == 'C' && f.length > 255;
    s[at + 16] = static_cast<char>(f.length & 0xFF);
    // The counterpart of parse_descriptor(): a character field of 300 is stored as 44 here and 1
    // in the decimals byte.
    s[at + 17] = static_cast<char>(long_char ? f.length >> 8 : f.decimals);
    at += kDescriptor;
  }
  s[at] = kFieldListEnd;
  return s;
}

}  // namespace tarsel::tables
