/*
 * Wraps a description by cutting pieces off its front, each ending at the last break character
 * that fits, and appending them to the caller's buffer.
 */
#include "reports/ecnparse.h"

#include <algorithm>

#include "reports/type_list_format.h"
#include "util/ascii.h"

namespace tarsel::reports {
namespace {

// The position (from 1) of the last break character among the first
// `limit` characters, or 0 when there is none.
std::size_t last_break(std::string_view text, std::size_t limit) {
  for (std::size_t pos = std::min(limit, text.size()); pos > 0; --pos)
    if (kBreakCharacters.find(text[pos - 1]) != std::string_view::npos) return pos;
  return 0;
}

void continuation_line(std::string_view piece, std::string& out) {
  out += kLineBreak;
  out.append(kWrapIndent, ' ');
  out += piece;
}

}  // namespace

void ECNPARSE(std::string_view text, std::string& out) {
  constexpr std::size_t first_room = kWrapWidth - kWrapStart;  // 46
  if (text.size() < first_room) {
    out += util::trim_right(text);
    return;
  }
  // With the last break at 40, a 50-character text leaves 10 for the next line; with none, all of
  // it moves there.
  std::size_t last = last_break(text, first_room - 1);
  if (last > 0) out += util::trim_left(text.substr(0, last));
  text.remove_prefix(last);

  constexpr std::size_t line_length = kWrapWidth - kWrapIndent;  // 64
  // At most 45 + 4 * 63 + 64 = 361 characters come out; what remains after the last round is
  // dropped.
  for (int repeat = 0; repeat < kWrapRepeats; ++repeat) {
    if (util::trim_right(text).size() <= line_length) {
      continuation_line(util::trim_left(util::trim_right(text)), out);
      return;
    }
    // Without a break in the first 63 characters, text stays as it is, so the later rounds write
    // nothing either.
    last = last_break(text, line_length - 1);
    if (last > 0) continuation_line(util::trim_left(text.substr(0, last)), out);
    text.remove_prefix(last);
  }
}

std::string ECNPARSE(std::string_view description) {
  std::string out;
  ECNPARSE(description, out);
  return out;
}

}  // namespace tarsel::reports
