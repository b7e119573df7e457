#pragma once
// Table files of other dBASE-family versions built byte by byte for tests:
// the header of dbf_header.h with another version byte, a language driver,
// Visual FoxPro's field flags and its 263-byte link after the field list,
// and memo files in the dBASE IV and FoxPro forms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/dbf_header.h"

namespace tarsel::testing {

struct ForeignTable {
  std::uint8_t version = 0x03;
  std::uint8_t language_driver = 0;
  std::vector<tables::DbfField> fields;  // name, type, length, decimals, flags
  std::vector<std::string> records;      // each with its deleted mark (' ' or '*') first
};

// The table file: header, records (each padded to the record length) and 1Ah.
std::string foreign_table_bytes(const ForeignTable& table);

// A dBASE IV memo file with block size `block`: each memo at the next free
// block, FFh FFh 08h 00h and its length first. Memo n is at block n+1.
std::string dbase4_memo_bytes(const std::vector<std::string>& memos, std::uint16_t block = 512);
// A FoxPro memo file with block size `block`, the first memo after the
// 512-byte header. Memo n is at block 512/block + (blocks taken before).
std::string foxpro_memo_bytes(const std::vector<std::string>& memos, std::uint16_t block, std::vector<std::uint32_t>& at);

}  // namespace tarsel::testing
