/*
 * Turns a numeric field's stored text into a double, checking its form before std::from_chars
 * converts it, because that function also accepts "inf" and "nan".
 */
#include "services/tables/dbf_number.h"

#include <charconv>

namespace tarsel::tables {
namespace {

bool is_pad(char c) { return c == ' ' || c == '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with at most one point among them, and at least one digit.
bool is_decimal_text(std::string_view s) {
  bool point = false, digit = false;
  for (char c : s) {
    if (is_digit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

std::optional<double> parse_dbf_number(std::string_view s) {
  while (!s.empty() && is_pad(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_pad(s.back())) s.remove_suffix(1);
  if (s.empty()) return 0.0;
  const bool negative = s.front() == '-';
  // std::from_chars takes no plus sign, so the sign comes off here; a second one then fails the
  // check below.
  if (negative || s.front() == '+') s.remove_prefix(1);
  if (!is_decimal_text(s)) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // A number outside the range of a double is damaged too.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

}  // namespace tarsel::tables
