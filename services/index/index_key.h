#pragma once
// Index keys as fixed-width byte strings whose byte order is the key order:
// text keys as they are (padded with blanks or cut to the width), date keys
// as YYYYMMDD (a blank date is eight blanks, so it sorts first), numeric
// keys as eight bytes that order like the numbers, negatives included.
#include <cstddef>
#include <string>

#include "services/tables/value.h"

namespace tarsel::tables {

enum class KeyType : char { kText = 'C', kNumber = 'N', kDate = 'D' };

KeyType key_type_of(const Value& value);
// The width of a key of this type whose first value is `value`.
std::size_t key_width_of(const Value& value);
// Appends the key form of `value` at exactly `width` bytes to `out`.
void append_key(const Value& value, KeyType type, std::size_t width, std::string& out);
// The form a sought value takes: texts keep their own length (a prefix,
// which may be longer than the key), dates and numbers take the full key
// form.
std::string seek_key(const Value& value, KeyType type, std::size_t width);

}  // namespace tarsel::tables
