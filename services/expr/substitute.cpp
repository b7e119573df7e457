/*
 * Builds the result in one pass from left to right, so text put in for a name is not searched for
 * further ampersands.
 */
#include "services/expr/substitute.h"

#include <cctype>

namespace tarsel::tables {
namespace {

// The cast matters: isalpha is undefined for a negative char.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string substitute(std::string_view text, const Memory& memory) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    // Such an ampersand is copied as plain text: "a&&b" yields "a&" first, then "&b" is read as a
    // name.
    if (amp == std::string_view::npos || amp + 1 >= text.size() || !is_name_start(text[amp + 1])) {
      const std::size_t upto = amp == std::string_view::npos ? text.size() : amp + 1;
      out.append(text.substr(pos, upto - pos));
      pos = upto;
      continue;
    }
    std::size_t end = amp + 1;
    while (end < text.size() && is_name_char(text[end])) ++end;
    const std::string_view name = text.substr(amp + 1, end - amp - 1);
    const bool full_stop = end < text.size() && text[end] == '.';
    // Only one full stop is taken: "&a..b" goes on at ".b".
    const std::size_t after = full_stop ? end + 1 : end;
    out.append(text.substr(pos, amp - pos));
    const Value* v = memory.find(name);
    if (v && v->is_text())
      out += v->as_text();
    else
      out.append(text.substr(amp, after - amp));
    pos = after;
  }
  return out;
}

}  // namespace tarsel::tables
