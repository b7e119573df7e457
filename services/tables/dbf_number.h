#pragma once
// The number a numeric field stores, read in the one form tables write
// numbers in: blanks (or NULs) around, an optional sign, digits with at most
// one decimal point among them. A blank field is 0; any other text ("inf",
// "nan", "1e5", "0x1A", "12abc", "1 2", asterisks) is a damaged number.
#include <optional>
#include <string_view>

namespace tarsel::tables {

// nullopt for a damaged number; 0 for a blank field.
std::optional<double> parse_dbf_number(std::string_view stored);

// What a numeric field holds as a value: a damaged number reads as 0.
inline double dbf_number_or_zero(std::string_view stored) { return parse_dbf_number(stored).value_or(0); }

}  // namespace tarsel::tables
