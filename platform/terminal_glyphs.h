#pragma once
// How the characters of code page 437 reach a terminal whose character set
// is not UTF-8 (LANG=C on a console, a Latin-1 terminal): the line-drawing
// characters and a few symbols through the terminal's own DEC special
// graphics set, every other one as its nearest ASCII character. A UTF-8
// terminal gets every glyph as it is (cp437.h).
#include <cstdint>
#include <optional>

#include "platform/drives.h"

namespace tarsel::platform {

enum class GlyphSet { kUtf8, kLineDrawing };

// kUtf8 when the locale's character set is UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set names it ("C.UTF-8", "en_GB.utf8"); no
// locale at all is the C locale, whose character set is ASCII.
GlyphSet glyph_set_for(const EnvLookup& env);

// The DEC special graphics character (shown after ESC ( 0) for a code page
// 437 character that set holds: lines and corners (double lines as single
// ones), shades, and the symbols ° ± ≤ ≥ π £ ·.
std::optional<char> dec_line_drawing(std::uint8_t cp437);

// The nearest ASCII character: itself for printable ASCII, the letter
// without its accent, '+', '-', '|' and '=' for the parts of frames, '#'
// for blocks and shades, and '?' where nothing is near.
char nearest_ascii(std::uint8_t cp437);

}  // namespace tarsel::platform
