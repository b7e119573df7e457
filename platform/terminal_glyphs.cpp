/*
 * Chooses between UTF-8 and line-drawing output from the locale variables, and maps single code
 * page 437 characters for the second case. dec_line_drawing answers only for characters the DEC
 * set holds, while nearest_ascii has an answer for every byte value and so covers the rest. The
 * mappings keep no state and can be called in any order.
 */
#include "platform/terminal_glyphs.h"

#include <string>
#include <string_view>

namespace tarsel::platform {
namespace {

// Code page 437 from 00h to 1Fh, then from 80h to FFh, as ASCII.
constexpr std::string_view kControlRange = " oo****..oo????*><|!PS_|^v><L-^v";
constexpr std::string_view kUpperHalf =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#_||-"   // D0h
    "aBGpSsutFOOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
// nearest_ascii indexes both tables without a check of its own, so a table of another length must
// stop the build.
static_assert(kControlRange.size() == 32 && kUpperHalf.size() == 128);

bool names_utf8(std::string value) {
  // Only A to Z are folded, independently of the process locale; "C.UTF-8" becomes "c.utf-8" in
  // the function's own copy.
  for (char& c : value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
}

}  // namespace

GlyphSet glyph_set_for(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const auto value = env(name);
    // The first non-empty variable decides even when it does not name UTF-8: LC_ALL=C hides
    // LANG=C.UTF-8.
    if (value && !value->empty()) return names_utf8(*value) ? GlyphSet::kUtf8 : GlyphSet::kLineDrawing;
  }
  return GlyphSet::kLineDrawing;
}

std::optional<char> dec_line_drawing(std::uint8_t ch) {
  switch (ch) {
    case 0xC4: case 0xCD: return 'q';  // horizontal
    case 0xB3: case 0xBA: return 'x';  // vertical
    // Corners and junctions each come in four forms, single, double and two mixed, which share one
    // DEC character.
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';  // shades
    case 0xF8: return 'f';  // degree
    case 0xF1: return 'g';  // plus or minus
    case 0xF3: return 'y';  // less than or equal
    case 0xF2: return 'z';  // greater than or equal
    case 0xE3: return '{';  // pi
    case 0x9C: return '}';  // pound
    case 0xF9: case 0xFA: return '~';  // centred dot
    default: return std::nullopt;
  }
}

char nearest_ascii(std::uint8_t ch) {
  if (ch < 0x20) return kControlRange[ch];
  if (ch < 0x7F) return static_cast<char>(ch);
  if (ch == 0x7F) return '^';
  // 82h gives index 2, the 'e' of "Cue"; FFh gives 127, the last entry.
  return kUpperHalf[ch - 0x80];
}

}  // namespace tarsel::platform
