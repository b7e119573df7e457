#pragma once
// What a table's version byte (its first byte) says: the family of programs
// that writes tables of that version, whether they are read here, and the
// form of their memo file. dBASE II and FoxBASE (02h), dBASE III (03h,
// 83h), dBASE IV (04h, 8Bh), dBASE 7 (8Ch; 04h with its header's layout,
// dbf_header.h), FoxBASE+/FoxPro 2.x (F5h) and Visual FoxPro (30h, 31h,
// 32h) are read.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::tables {

enum class MemoForm {
  kDbase3,  // .DBT, 512-byte blocks, a memo ends at its first 1Ah
  kDbase4,  // .DBT, block size in the header, memos with a length prefix
  kFoxPro,  // .FPT, block size in the header, big-endian type and length per memo
};

struct TableVersion {
  std::uint8_t byte = 0;
  std::string_view family;  // "dBASE III", "Visual FoxPro", ... ("unknown" when none)
  bool supported = false;
  MemoForm memo = MemoForm::kDbase3;
  bool visual_foxpro = false;  // binary memo pointers, the 263-byte link after the fields
  int level = 3;               // the header's layout (dbf_header.h), once the header is read
};

TableVersion table_version(std::uint8_t byte);
// The version of a table whose header has the layout of `level` (2, 3 or
// 7): a 04h table of level 7 is dBASE 7's.
TableVersion table_version(std::uint8_t byte, int level);
// "83h" for the byte 83h.
std::string version_byte_text(std::uint8_t byte);
// The extension of the memo file: ".DBT" or ".FPT".
std::string_view memo_extension(MemoForm form);

}  // namespace tarsel::tables
