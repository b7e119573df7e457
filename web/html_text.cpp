/*
 * Makes text fit to stand in a page: visible_utf8 turns bytes of unknown encoding into UTF-8, and
 * append_html replaces the characters that mean something in HTML. Text from outside needs them in
 * that order, because append_html does not check the encoding.
 */
#include "web/html_text.h"

#include "platform/cp437.h"

namespace tarsel::web {
namespace {

// UTF-8 of U+0020 and above, without DEL and the 8-bit controls.
bool plain_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte's top bits give the length; 0 marks a stray continuation byte or a lead byte
    // that UTF-8 does not have.
    const std::size_t length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    char32_t cp = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = cp << 6 | (next & 0x3F);
    }
    // The least code point that needs this length; a smaller one is an overlong form, as C0 AF
    // would be for '/'.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
      return false;
    i += length;
  }
  return true;
}

}  // namespace

void append_html(std::string& out, std::string_view utf8) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // Both quotes are replaced too, so the result also fits inside an attribute value.
    const char* reference = c == '&'    ? "&amp;"
                            : c == '<'  ? "&lt;"
                            : c == '>'  ? "&gt;"
                            : c == '"'  ? "&quot;"
                            : c == '\'' ? "&#39;"
                            : c == '\0' ? "\xEF\xBF\xBD"
                                        : nullptr;
    if (!reference) continue;
    // Copies the plain stretch since the last replaced character in one go; run marks where it
    // starts.
    out.append(utf8.substr(run, i - run));
    out += reference;
    run = i + 1;
  }
  out.append(utf8.substr(run));
}

std::string html(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 16);
  append_html(out, utf8);
  return out;
}

std::string visible_utf8(std::string_view bytes) {
  // Decided for the whole string: one byte that does not fit sends all of it through code page
  // 437, where a lone 0x82 is an accented e.
  return plain_utf8(bytes) ? std::string(bytes) : platform::cp437_to_utf8(bytes);
}

}  // namespace tarsel::web
