#pragma once
// The colour settings: five attribute pairs set from a colour text.
//
// A colour text has up to five comma-separated pairs: standard, enhanced,
// border, background, unselected. A pair is foreground/background, each made
// of the letters N (black), B (blue), G (green), R (red), W (white), combined
// as in "gr", with + for a bright foreground, * for blink, U for underline
// (a blue foreground, as a monochrome adapter shows underlined text),
// I for inverse and X for blank. Only the pairs present change; an empty text
// restores the defaults (standard white on black, enhanced and unselected
// inverse).
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarsel::screen {

struct ColorSettings {
  std::uint8_t standard = 0x07;
  std::uint8_t enhanced = 0x70;
  std::uint8_t border = 0x00;
  std::uint8_t background = 0x00;
  std::uint8_t unselected = 0x70;

  void apply(std::string_view text);
  // The attribute of one pair; nullopt for an empty (absent) pair.
  static std::optional<std::uint8_t> parse_pair(std::string_view pair);
  bool operator==(const ColorSettings&) const = default;
};

}  // namespace tarsel::screen
