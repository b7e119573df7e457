/*
 * Builds table and memo files as byte strings. A table starts from the ordinary serialized header,
 * which is then patched in place for the version, driver and field flags before the padded records
 * follow. The memo builders lay memos out in whole blocks and fill in the file header last, once
 * the total size is known; one writes little-endian numbers, the other big-endian.
 */
#include "tests/support/foreign_table.h"
#include "util/little_endian.h"

namespace tarsel::testing {

namespace {

std::string big_endian(std::uint32_t value, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((value >> (8 * i)) & 0xFF);
  return s;
}

constexpr std::size_t kVisualFoxProLink = 263;

}  // namespace

std::string foreign_table_bytes(const ForeignTable& t) {
  tables::DbfHeader h = tables::make_dbf_header(t.fields, tables::Date::from_ymd(2024, 5, 6).value());
  h.record_count = static_cast<std::uint32_t>(t.records.size());
  const bool visual = t.version == 0x30 || t.version == 0x31 || t.version == 0x32;
  std::string header = tables::serialize_dbf_header(h);
  if (visual) {
    header.append(kVisualFoxProLink, '\0');
    // The link has just lengthened the header, so the header size at offset 8 is written again
    // from the new total.
    header.replace(8, 2, util::little_endian_bytes(header.size(), 2));
  }
  header[0] = static_cast<char>(t.version);
  header[29] = static_cast<char>(t.language_driver);
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    // Descriptors of 32 bytes follow a 32-byte start, so the second field (i = 1) has its flags at
    // 32 + 32 + 18 = 82.
    header[32 + 32 * i + 18] = static_cast<char>(t.fields[i].flags);
    if (visual) header.replace(32 + 32 * i + 12, 4, util::little_endian_bytes(static_cast<std::uint32_t>(h.fields[i].offset), 4));
  }
  std::string out = header;
  for (std::string r : t.records) {
    r.resize(h.record_length, ' ');
    out += r;
  }
  return out + '\x1A';
}

std::string dbase4_memo_bytes(const std::vector<std::string>& memos, std::uint16_t block) {
  std::string out(block, '\0');
  for (const std::string& m : memos) {
    // The length stored here counts the 8 bytes before the text: a 5-byte memo stores 13.
    std::string memo = std::string("\xFF\xFF\x08\x00", 4) + util::little_endian_bytes(m.size() + 8, 4) + m;
    memo.resize((memo.size() + block - 1) / block * block, '\0');
    out += memo;
  }
  out.replace(0, 4, util::little_endian_bytes(out.size() / block, 4));
  out.replace(20, 2, util::little_endian_bytes(block, 2));
  return out;
}

std::string foxpro_memo_bytes(const std::vector<std::string>& memos, std::uint16_t block, std::vector<std::uint32_t>& at) {
  std::string out(512, '\0');
  // Rounds the header up to whole blocks: with 64-byte blocks the first memo is at block 8, with
  // 1024-byte blocks the header grows to 1024 and it is at block 1.
  out.resize((out.size() + block - 1) / block * block, '\0');
  at.clear();
  for (const std::string& m : memos) {
    at.push_back(static_cast<std::uint32_t>(out.size() / block));
    // Unlike the dBASE IV form, the length leaves out the 8-byte prefix.
    std::string memo = big_endian(1, 4) + big_endian(static_cast<std::uint32_t>(m.size()), 4) + m;
    memo.resize((memo.size() + block - 1) / block * block, '\0');
    out += memo;
  }
  out.replace(0, 4, big_endian(static_cast<std::uint32_t>(out.size() / block), 4));
  out.replace(6, 2, big_endian(block, 2));
  return out;
}

}  // namespace tarsel::testing
