/*
 * Changes case and compares byte by byte through the header's per-character functions and returns
 * new strings, while the trims return views into the caller's text, which must outlive them.
 */
#include "util/ascii.h"

namespace tarsel::util {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  // Case mapping keeps the length, so unequal sizes settle the answer and one index serves both
  // texts.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  return true;
}

std::string_view trim_right(std::string_view s, std::string_view blanks) {
  const auto end = s.find_last_not_of(blanks);
  // For "  ab " the last non-blank is at 3, so four characters stay; blank or empty text gives
  // npos.
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string_view trim_left(std::string_view s, std::string_view blanks) {
  const auto start = s.find_first_not_of(blanks);
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

std::string_view trim(std::string_view s, std::string_view blanks) { return trim_left(trim_right(s, blanks), blanks); }

}  // namespace tarsel::util
