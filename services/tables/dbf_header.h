#pragma once
// The header of a dBASE table file: version byte, date of last update,
// record count, header and record lengths, and the field descriptors. Three
// layouts are read:
//   level 3 (dBASE III and IV, FoxPro): a 32-byte prologue, then 32-byte
//     field descriptors (name 0-10, type 11, length 16, decimals 17, flags
//     18), ended by 0Dh; the record count in 32 bits at byte 4.
//   level 7 (dBASE 7: version 8Ch, or 04h with such a field list): a 68-byte
//     prologue (the language driver's name at 32-63), then 48-byte
//     descriptors (name 0-31, type 32, length 33, decimals 34), ended by 0Dh;
//     a block of field properties may follow within the header length.
//   level 2 (dBASE II and FoxBASE, version 02h): the record count in 16 bits
//     at byte 1, the date as month, day, year at bytes 3-5, the record length
//     at 6-7, then 16-byte descriptors (name 0-10, type 11, length 12,
//     decimals 15), ended by 0Dh; the records start at byte 521, after room
//     for 32 descriptors (or right after the 0Dh when the file is sized so).
// A field list may be empty (its 0Dh right after the prologue): the
// records then hold only their deleted mark.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "services/tables/date.h"

namespace tarsel::tables {

struct DbfField {
  std::string name;  // upper case as stored, at most 10 characters (31 at level 7)
  // C N D L M (F read as N); Visual FoxPro adds I Y B T, dBASE 7 adds + (its
  // I too, read as +), O and @ (binary_fields.h), its B binary memo read as G.
  char type = 'C';
  int length = 0;
  int decimals = 0;
  int offset = 0;  // within the record; the deleted mark is byte 0
  std::uint8_t flags = 0;  // Visual FoxPro: kFieldSystem, kFieldMayBeNull, kFieldBinary
  char stored_type = 0;    // the type letter as the file stores it (0: the same as `type`)

  char letter() const { return stored_type ? stored_type : type; }
};

constexpr std::uint8_t kFieldSystem = 0x01;  // a hidden field such as _NullFlags
constexpr std::uint8_t kFieldMayBeNull = 0x02;
constexpr std::uint8_t kFieldBinary = 0x04;

struct DbfHeader {
  std::uint8_t version = 0x03;
  int level = 3;  // the header's layout: 2, 3 or 7
  Date last_update;
  std::uint32_t record_count = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint8_t language_driver = 0;  // byte 29: the code page (platform/code_page.h), 0 for none
  // Bytes 16 to 23, which the table format leaves reserved: the mark of the
  // batch of records last appended from another table (0 for none), written
  // with the record count that took the batch in (see batch_mark.h).
  std::uint64_t appended_batch = 0;
  std::vector<DbfField> fields;

  // Index of the field named `name` (without regard to case), or -1.
  int find_field(std::string_view name) const;
  bool has_memo_fields() const;
  // Records that the file of `file_size` bytes really holds: the header's
  // count, or fewer when the file is shorter than the count claims.
  std::uint32_t records_present(std::uint64_t file_size) const;
};

// Version bytes: 03h plain, 83h with a memo file of 1Ah-ended memos, 8Bh
// with a memo file of length-prefixed memo blocks.
constexpr std::uint8_t kDbfPlain = 0x03;
constexpr std::uint8_t kDbfWithMemo = 0x83;
constexpr std::uint8_t kDbfWithPrefixedMemo = 0x8B;
constexpr char kDbfEndOfFile = 0x1A;
constexpr std::uint8_t kDbf2 = 0x02;
constexpr std::uint8_t kDbf7WithMemo = 0x8C;

bool memo_blocks_length_prefixed(std::uint8_t version);

// Reads the header from the first bytes of a file of `file_size` bytes.
// A header or field list that does not fit the file is a Corruption.
Status parse_dbf_header(std::string_view bytes, std::uint64_t file_size, DbfHeader& out);

// Builds a header for `fields` (offsets and lengths computed here).
DbfHeader make_dbf_header(std::vector<DbfField> fields, Date today);
// The header's bytes, field descriptors and the 0Dh terminator included.
std::string serialize_dbf_header(const DbfHeader& header);
// The 7 bytes at offset 1: update date and record count, rewritten on append.
std::string serialize_count_and_date(const DbfHeader& header);
// Offset and size of the appended batch's mark in the header.
constexpr std::size_t kAppendedBatchOffset = 16;
constexpr std::size_t kAppendedBatchSize = 8;
std::string serialize_appended_batch(std::uint64_t mark);

}  // namespace tarsel::tables
