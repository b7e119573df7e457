#pragma once
// What a table's version byte (its first byte) says: the family of programs
// that writes tables of that version, whether they are read here, and the
// form of their memo file. dBASE III (03h, 83h), dBASE IV (04h, 8Bh),
// FoxBASE+/FoxPro 2.x (F5h) and Visual FoxPro (30h, 31h, 32h) are read.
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
};

TableVersion table_version(std::uint8_t byte);
// "83h" for the byte 83h.
std::string version_byte_text(std::uint8_t byte);
// The extension of the memo file: ".DBT" or ".FPT".
std::string_view memo_extension(MemoForm form);

}  // namespace tarsel::tables
