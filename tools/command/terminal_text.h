#pragma once
// What the command processor writes for the user to read. On a terminal
// every byte goes through the code page 437 mapping that the screen uses,
// so a name holding control bytes (below 20h, 7Fh, or the 8-bit controls
// 80h to 9Fh, which a UTF-8 terminal would take as escape sequences) shows
// as the code page's symbols and never works as a control; only the line
// ends stay line ends. A terminal whose character set is not UTF-8 (the
// locale says which, as for the screen) gets each byte's nearest ASCII
// character instead: the UTF-8 of the symbols would reach it as bytes 80h
// to 9Fh, which such a terminal takes as 8-bit controls. Into a file or a
// pipe (a redirection, a pipe to the next command) the bytes go unchanged.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/terminal_glyphs.h"

namespace tarsel::command {

// The bytes that reach a terminal of that character set for `text`.
std::string terminal_form(std::string_view text, platform::GlyphSet glyphs);

void put_text(std::FILE* out, std::string_view text);
// `text` and a line end.
void put_line(std::FILE* out, std::string_view text);

}  // namespace tarsel::command
