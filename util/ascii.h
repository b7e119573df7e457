#pragma once
// Case and blanks of ASCII text. Tarsel's names and texts are code page
// 437 bytes: only 'a' to 'z' and 'A' to 'Z' change case, every other byte
// stays as it is, whatever the locale.
#include <string>
#include <string_view>

namespace tarsel::util {

constexpr char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string upper_ascii(std::string_view s);
std::string lower_ascii(std::string_view s);
// Equal but for the case of ASCII letters.
bool iequals_ascii(std::string_view a, std::string_view b);

// `s` without the `blanks` (by default spaces) at its end, its start, or both.
std::string_view trim_right(std::string_view s, std::string_view blanks = " ");
std::string_view trim_left(std::string_view s, std::string_view blanks = " ");
std::string_view trim(std::string_view s, std::string_view blanks = " ");

}  // namespace tarsel::util
