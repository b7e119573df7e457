/*
 * Turns a table's version byte into what the reader must know: family, support and memo form. The
 * lookup by byte alone works before the header's layout is known; the one with a level refines its
 * result afterwards.
 */
#include "services/tables/table_version.h"

#include <cstdio>

namespace tarsel::tables {
namespace {

// The flag in a row, not its place in the list, says whether a version is read: 8Ch is. Rows leave
// out the level, which stays 3.
constexpr TableVersion kVersions[] = {
    {0x02, "dBASE II or FoxBASE", true, MemoForm::kDbase3, false},
    {0x03, "dBASE III", true, MemoForm::kDbase3, false},
    {0x83, "dBASE III", true, MemoForm::kDbase3, false},
    {0x04, "dBASE IV", true, MemoForm::kDbase4, false},
    {0x8B, "dBASE IV", true, MemoForm::kDbase4, false},
    {0xF5, "FoxPro 2.x", true, MemoForm::kFoxPro, false},
    {0x30, "Visual FoxPro", true, MemoForm::kFoxPro, true},
    {0x31, "Visual FoxPro", true, MemoForm::kFoxPro, true},
    {0x32, "Visual FoxPro", true, MemoForm::kFoxPro, true},
    // Known, but not read here.
    {0x05, "dBASE 5", false, MemoForm::kDbase3, false},
    {0x07, "Visual Objects", false, MemoForm::kDbase3, false},
    {0x43, "dBASE IV SQL", false, MemoForm::kDbase4, false},
    {0x63, "dBASE IV SQL", false, MemoForm::kDbase4, false},
    {0x7B, "dBASE IV", false, MemoForm::kDbase4, false},
    {0x87, "Visual Objects", false, MemoForm::kDbase3, false},
    {0x8C, "dBASE 7", true, MemoForm::kDbase4, false},
    {0xCB, "dBASE IV SQL", false, MemoForm::kDbase4, false},
    {0xE5, "Clipper SIX", false, MemoForm::kDbase3, false},
    {0xF4, "dBASE IV SQL", false, MemoForm::kDbase4, false},
    {0xFB, "FoxBASE", false, MemoForm::kFoxPro, false},
};

}  // namespace

TableVersion table_version(std::uint8_t byte) {
  for (const auto& v : kVersions)
    if (v.byte == byte) return v;
  // An unlisted byte is kept in the result, so that a message can still name it.
  return TableVersion{byte, "unknown", false, MemoForm::kDbase3, false};
}

TableVersion table_version(std::uint8_t byte, int level) {
  TableVersion v = table_version(byte);
  v.level = level;
  // Only the family changes: a 04h table keeps its row's support flag and memo form.
  if (level == 7) v.family = "dBASE 7";
  return v;
}

std::string version_byte_text(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", byte);
  return text;
}

std::string_view memo_extension(MemoForm form) { return form == MemoForm::kFoxPro ? ".FPT" : ".DBT"; }

}  // namespace tarsel::tables
