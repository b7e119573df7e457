#pragma once
// Code page 437 and Unicode: every one of the 256 characters has a glyph
// (box drawing, shades, arrows, and the symbols of the control range).
#include <cstdint>
#include <optional>
#include <string>

namespace tarsel::platform {

char32_t cp437_to_unicode(std::uint8_t ch);
// The code page 437 byte of a Unicode character, when the code page holds it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);
void append_utf8(std::string& out, char32_t cp);
std::string cp437_to_utf8(std::string_view bytes);
// The code page 437 bytes of a UTF-8 text (a text typed into a web form);
// nullopt when it is not UTF-8 or holds a character the code page lacks.
std::optional<std::string> utf8_to_cp437(std::string_view utf8);

}  // namespace tarsel::platform
