/*
 * Reads and writes the header of a table file through small little-endian byte helpers.
 * parse_dbf_header checks the lengths first, then walks the 32-byte field descriptors and adds up
 * field offsets as it goes. In the other direction make_dbf_header works out offsets and lengths
 * from a field list, and serialize_dbf_header lays the result out as bytes. The count with its
 * date, and the batch mark, have serializers of their own, so they can be rewritten without the
 * rest.
 */
#include "services/tables/dbf_header.h"

#include <cstring>

#include "services/tables/value.h"

namespace tarsel::tables {
namespace {

constexpr std::size_t kPrologue = 32;
constexpr std::size_t kDescriptor = 32;
constexpr char kFieldListEnd = 0x0D;

std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p) {
  // The casts come before the shifts because a byte of 80h or more shifted left by 24 would not
  // fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}
std::uint64_t get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}

Date header_date(const unsigned char* p) {
  // Takes both ways of storing a year after 1999: 26 and 126 each give 2026. Zero bytes have no
  // valid month and give the blank date.
  const int year = p[0] < 80 ? 2000 + p[0] : 1900 + p[0];
  return Date::from_ymd(year, p[1], p[2]).value_or(Date());
}

char normal_type(char t) {
  t = upper_ascii(t);
  return t == 'F' ? 'N' : t;
}

Status parse_descriptor(const unsigned char* d, int offset, DbfField& f) {
  const char* name = reinterpret_cast<const char*>(d);
  // A name that fills its 11 bytes has no NUL at the end, so the length is bounded.
  f.name.assign(name, strnlen(name, 11));
  f.type = normal_type(static_cast<char>(d[11]));
  f.length = d[16];
  f.decimals = d[17];
  f.flags = d[18];
  // The decimals byte is the high byte of the length here: 44 and 1 make 44 + 256 = 300.
  if (f.type == 'C') f.length = d[16] | (d[17] << 8), f.decimals = 0;  // long character fields
  f.offset = offset;
  if (f.name.empty() || f.length == 0) return Status::Corruption("bad field descriptor");
  return Status::Ok();
}

}  // namespace

bool memo_blocks_length_prefixed(std::uint8_t version) { return version == kDbfWithPrefixedMemo; }

int DbfHeader::find_field(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (iequals_ascii(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool DbfHeader::has_memo_fields() const {
  for (const auto& f : fields)
    if (f.type == 'M') return true;
  return false;
}

std::uint32_t DbfHeader::records_present(std::uint64_t file_size) const {
  // Guards the division by zero and the unsigned subtraction, which would wrap for a file shorter
  // than its header.
  if (record_length == 0 || file_size <= header_length) return 0;
  // A record cut short at the end is not counted: with a header of 161 and records of 35, a file
  // of 276 bytes holds 115 / 35 = 3.
  const std::uint64_t fit = (file_size - header_length) / record_length;
  return fit < record_count ? static_cast<std::uint32_t>(fit) : record_count;
}

Status parse_dbf_header(std::string_view bytes, std::uint64_t file_size, DbfHeader& out) {
  // The fixed offsets read below, up to byte 29, lie within this minimum.
  if (bytes.size() < kPrologue + 1 || file_size < kPrologue + 1)
    return Status::Corruption("header cut short");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  DbfHeader h;
  h.version = p[0];
  h.last_update = header_date(p + 1);
  h.record_count = get32(p + 4);
  h.header_length = get16(p + 8);
  h.record_length = get16(p + 10);
  h.language_driver = p[29];
  h.appended_batch = get64(p + kAppendedBatchOffset);
  // Keeps the field loop inside bytes, since it runs up to header_length.
  if (h.header_length < kPrologue + 1 || h.header_length > file_size || h.header_length > bytes.size())
    return Status::Corruption("header length does not fit the file");
  // Byte 0 of a record is the deleted mark, so fields start at 1.
  int offset = 1;
  std::size_t at = kPrologue;
  for (; at < h.header_length && bytes[at] != kFieldListEnd; at += kDescriptor) {
    if (at + kDescriptor > h.header_length) return Status::Corruption("field list does not fit the header");
    DbfField f;
    if (Status s = parse_descriptor(p + at, offset, f); !s.ok()) return s;
    offset += f.length;
    h.fields.push_back(std::move(f));
  }
  // Reaching header_length means that no 0Dh was met.
  if (at >= h.header_length || h.fields.empty()) return Status::Corruption("field list not ended");
  if (offset > h.record_length) return Status::Corruption("fields do not fit the record");
  // Assigned only at the end, so a failed parse leaves the caller's header as it was.
  out = std::move(h);
  return Status::Ok();
}

DbfHeader make_dbf_header(std::vector<DbfField> fields, Date today) {
  DbfHeader h;
  h.last_update = today;
  int offset = 1;
  for (auto& f : fields) {
    // Ten characters leave a NUL in the 11-byte name slot.
    f.name = upper_ascii(f.name.substr(0, 10));
    f.offset = offset;
    offset += f.length;
  }
  h.fields = std::move(fields);
  // has_memo_fields looks at h.fields, so the list must be moved in first. For widths 10, 6, 8 and
  // 10 the offsets are 1, 11, 17 and 25, the record length 35 and the header length 32 + 4 * 32 +
  // 1 = 161.
  h.version = h.has_memo_fields() ? kDbfWithMemo : kDbfPlain;
  h.record_length = static_cast<std::uint16_t>(offset);
  h.header_length = static_cast<std::uint16_t>(kPrologue + kDescriptor * h.fields.size() + 1);
  return h;
}

std::string serialize_count_and_date(const DbfHeader& h) {
  std::string s(7, '\0');
  int y = 0, m = 0, d = 0;
  h.last_update.ymd(y, m, d);
  // 2026 is stored as 126, which header_date turns back into 2026.
  s[0] = static_cast<char>(y >= 1900 ? y - 1900 : y % 100);
  s[1] = static_cast<char>(m);
  s[2] = static_cast<char>(d);
  put32(s, 3, h.record_count);
  return s;
}

std::string serialize_appended_batch(std::uint64_t mark) {
  std::string s(kAppendedBatchSize, '\0');
  // The low half goes first, as get64 expects.
  put32(s, 0, static_cast<std::uint32_t>(mark));
  put32(s, 4, static_cast<std::uint32_t>(mark >> 32));
  return s;
}

std::string serialize_dbf_header(const DbfHeader& h) {
  // Starting from NUL bytes also pads the names. header_length must leave room for the descriptors
  // and the end mark, as make_dbf_header's sum does.
  std::string s(h.header_length, '\0');
  s[0] = static_cast<char>(h.version);
  s.replace(1, 7, serialize_count_and_date(h));
  put16(s, 8, h.header_length);
  put16(s, 10, h.record_length);
  s.replace(kAppendedBatchOffset, kAppendedBatchSize, serialize_appended_batch(h.appended_batch));
  std::size_t at = kPrologue;
  for (const auto& f : h.fields) {
    std::memcpy(&s[at], f.name.data(), f.name.size());
    s[at + 11] = f.type;
    const bool long_char = f.type == 'C' && f.length > 255;
    s[at + 16] = static_cast<char>(f.length & 0xFF);
    s[at + 17] = static_cast<char>(long_char ? f.length >> 8 : f.decimals);
    at += kDescriptor;
  }
  s[at] = kFieldListEnd;
  return s;
}

}  // namespace tarsel::tables
