/*
 * Turns colour text into attribute bytes with the foreground in bits 0 to 3, the background in
 * bits 4 to 6 and blink in bit 7. apply cuts the text at its commas and hands the pieces in order
 * to parse_pair, whose result replaces the matching member. A piece that parse_pair finds empty
 * leaves its member as it was.
 */
#include "services/screen/color_settings.h"
#include "util/ascii.h"

namespace tarsel::screen {
namespace {

struct Half {
  int colour = 0;
  bool any = false;
};


}  // namespace

std::optional<std::uint8_t> ColorSettings::parse_pair(std::string_view pair) {
  pair = util::trim(pair, " \t");
  if (pair.empty()) return std::nullopt;
  Half halves[2];
  bool bright = false, blink = false, underline = false, inverse = false, blank = false;
  int side = 0;
  for (char c : pair) {
    switch (c) {
      case '/':
        side = 1;
        break;
      case 'n':
      case 'N':
        halves[side].any = true;
        break;
      case 'b':
      case 'B':
        halves[side].colour |= 1;
        break;
      case 'g':
      case 'G':
        halves[side].colour |= 2;
        break;
      case 'r':
      case 'R':
        halves[side].colour |= 4;
        break;
      case 'w':
      case 'W':
        halves[side].colour |= 7;
        break;
      case '+':
        bright = true;
        break;
      case '*':
        blink = true;
        break;
      case 'u':
      case 'U':
        underline = true;
        break;
      case 'i':
      case 'I':
        inverse = true;
        break;
      case 'x':
      case 'X':
        blank = true;
        break;
      default:
        break;
    }
  }
  int fg = halves[0].colour, bg = halves[1].colour;
  // These run after the whole pair is read, so a modifier works wherever it stands. Blank
  // overrides inverse, which overrides underline, and bright is added last: "w+/b" gives 7 | 8 =
  // 0Fh over 1, so 1Fh.
  if (underline) fg = 1;
  if (inverse) fg = 0, bg = 7;
  if (blank) fg = 0, bg = 0;
  if (bright) fg |= 8;
  int attr = fg | (bg << 4);
  if (blink) attr |= 0x80;
  return static_cast<std::uint8_t>(attr);
}

void ColorSettings::apply(std::string_view text) {
  if (util::trim(text, " \t").empty()) {
    *this = ColorSettings{};
    return;
  }
  std::uint8_t* slots[] = {&standard, &enhanced, &border, &background, &unselected};
  for (std::uint8_t* slot : slots) {
    const std::size_t comma = text.find(',');
    if (auto attr = parse_pair(text.substr(0, comma))) *slot = *attr;
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace tarsel::screen
