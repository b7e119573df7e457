#include "services/tables/number_text.h"

namespace tarsel::tables {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_padding(char c) { return c == ' ' || c == '\0'; }

// Digits with at most one point; at least one digit. Moves `i` past them.
bool mantissa(std::string_view s, std::size_t& i) {
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i]))
      ++digits;
    else if (s[i] == '.' && !point)
      point = true;
    else
      break;
  }
  return digits > 0;
}

bool exponent(std::string_view s, std::size_t& i) {
  if (i >= s.size() || (s[i] != 'E' && s[i] != 'e')) return true;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i > start;
}

}  // namespace

NumberText number_text(std::string_view stored, std::string_view& text) {
  std::size_t from = 0, to = stored.size();
  while (from < to && is_padding(stored[from])) ++from;
  while (to > from && is_padding(stored[to - 1])) --to;
  text = stored.substr(from, to - from);
  if (text.empty()) return NumberText::kBlank;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (!mantissa(text, i) || !exponent(text, i) || i != text.size()) return NumberText::kNotDbaseForm;
  return NumberText::kNumber;
}

}  // namespace tarsel::tables
