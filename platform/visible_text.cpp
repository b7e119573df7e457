/*
 * Copies text to an output string and replaces control bytes by hex escapes on the way.
 * visible_form_for() picks the form from the environment, append_visible() does the work, and
 * visible() and print_error_line() wrap it. In the UTF-8 form utf8_sequence() decides whether a
 * byte from 80h up begins a whole character or is escaped alone.
 */
#include "platform/visible_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/terminal_glyphs.h"

namespace tarsel::platform {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escaped(std::uint8_t byte, std::string& out) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

bool in(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

// The length of the well-formed UTF-8 sequence at `text[i]` (two to four
// bytes: no overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
  const std::uint8_t lead = at(0);
  std::size_t length = 0;
  // Only the second byte has a range that depends on the lead: E0h and F0h raise its lower end
  // against overlong forms, EDh lowers its upper end against surrogates, F4h against code points
  // past U+10FFFF.
  std::uint8_t second_low = 0x80, second_high = 0xBF;
  if (in(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (in(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (in(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  }
  // The length test must precede at(1), which would read past the end of a cut sequence.
  if (length == 0 || i + length > text.size() || !in(at(1), second_low, second_high)) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!in(at(k), 0x80, 0xBF)) return 0;
  return length;
}

bool kept_line_end(std::string_view text, std::size_t i) {
  // A CR without its LF would return to the line's start, where later text covers what was shown.
  const char c = text[i];
  return c == '\n' || c == '\t' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

}  // namespace

VisibleForm visible_form_for(const EnvLookup& env, bool keep_line_ends) {
  return VisibleForm{glyph_set_for(env) == GlyphSet::kUtf8, keep_line_ends};
}

void append_visible(std::string_view text, VisibleForm form, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      if (form.keep_line_ends && kept_line_end(text, i))
        out += text[i];
      else
        append_escaped(byte, out);
      ++i;
    } else if (byte < 0x80) {
      out += text[i++];
    } else if (!form.utf8) {
      if (byte <= 0x9F)
        append_escaped(byte, out);
      else
        out += text[i];
      ++i;
    } else if (const std::size_t length = utf8_sequence(text, i); length == 0) {
      // One byte is consumed, so the scan resumes at the next: E2h 82h 41h gives \xe2\x82A.
      append_escaped(byte, out);
      ++i;
    } else {
      // U+0080 to U+009F are C2h and then 80h to 9Fh in UTF-8; both bytes are escaped.
      const bool c1 = byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F;
      for (std::size_t k = 0; k < length; ++k) {
        if (c1)
          append_escaped(static_cast<std::uint8_t>(text[i + k]), out);
        else
          out += text[i + k];
      }
      i += length;
    }
  }
}

std::string visible(std::string_view text, VisibleForm form) {
  std::string out;
  out.reserve(text.size());
  append_visible(text, form, out);
  return out;
}

void print_error_line(std::string_view program, std::string_view text, const EnvLookup& env) {
  // Only `text` is escaped, line ends included, so it cannot begin a second line.
  std::string line(program);
  line += ": ";
  append_visible(text, visible_form_for(env), line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace tarsel::platform
