#pragma once
// A text file of the disc (the README, a file of an archive) as lines:
// lines end in CR LF, LF or CR; a DOS end-of-file byte (1Ah) ends the
// text; code page 437 is turned into UTF-8, so every byte shows as a
// glyph and none works as a control.
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::web {

std::vector<std::string> text_lines(std::string_view bytes);

}  // namespace tarsel::web
