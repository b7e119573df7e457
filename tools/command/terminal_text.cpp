/*
 * Maps text line by line for a terminal and passes it on unchanged to anything else. put_text asks
 * isatty on each call, and put_line goes through it before adding the line end.
 */
#include "tools/command/terminal_text.h"

#include <unistd.h>

#include "platform/cp437.h"

namespace tarsel::command {

std::string terminal_form(std::string_view text, platform::GlyphSet glyphs) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further line end, find gives npos and min turns it into the text's size, which
    // marks the last piece: "A\nB" gives A, the line end, then B with nothing added.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (glyphs == platform::GlyphSet::kUtf8)
      out += platform::cp437_to_utf8(line);
    else
      for (const char c : line) out += platform::nearest_ascii(static_cast<std::uint8_t>(c));
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

void put_text(std::FILE* out, std::string_view text) {
  if (::isatty(::fileno(out))) {
    const std::string shown = terminal_form(text, platform::glyph_set_for(platform::process_environment()));
    std::fwrite(shown.data(), 1, shown.size(), out);
  } else {
    std::fwrite(text.data(), 1, text.size(), out);
  }
}

void put_line(std::FILE* out, std::string_view text) {
  put_text(out, text);
  std::fputc('\n', out);
}

}  // namespace tarsel::command
