#include "services/tables/dbf_number.h"

#include <charconv>
#include <cstdint>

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

// Digits alone, few enough to be exact in a double (most stored numbers):
// their value without the general parse.
std::optional<double> whole_number(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return static_cast<double>(v);
}

}  // namespace

std::optional<double> parse_dbf_number(std::string_view s) {
  while (!s.empty() && is_pad(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_pad(s.back())) s.remove_suffix(1);
  if (s.empty()) return 0.0;
  const bool negative = s.front() == '-';
  if (negative || s.front() == '+') s.remove_prefix(1);
  if (const std::optional<double> whole = whole_number(s)) return negative ? -*whole : *whole;
  if (!is_decimal_text(s)) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

}  // namespace tarsel::tables
