/*
 * Encodes values as key bytes that compare bytewise in value order. Type and width are taken from
 * one value, and append_key then fits each value to them. seek_key shares that encoding except for
 * texts, which stay unpadded.
 */
#include "services/index/index_key.h"

#include <bit>
#include <cstdint>

namespace tarsel::tables {
namespace {

constexpr std::size_t kNumberWidth = 8;

void append_number(double v, std::string& out) {
  if (v == 0) v = 0;  // -0 and +0 are one key
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  // Setting the sign bit lifts positives above negatives, and inverting negatives makes larger
  // magnitudes sort lower: 1.0 turns from 3FF0... into BFF0..., -1.0 from BFF0... into 400F....
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::string text_of(const Value& value) {
  if (value.is_text()) return value.as_text();
  if (value.is_logical()) return value.as_logical() ? "T" : "F";
  if (value.is_date()) return value.as_date().to_dbf();
  return {};
}

}  // namespace

KeyType key_type_of(const Value& value) {
  if (value.is_number()) return KeyType::kNumber;
  if (value.is_date()) return KeyType::kDate;
  return KeyType::kText;
}

std::size_t key_width_of(const Value& value) {
  switch (key_type_of(value)) {
    case KeyType::kNumber:
      return kNumberWidth;
    case KeyType::kDate:
      return 8;
    case KeyType::kText:
      return text_of(value).size();
  }
  return 0;
}

void append_key(const Value& value, KeyType type, std::size_t width, std::string& out) {
  const std::size_t start = out.size();
  if (type == KeyType::kNumber) {
    append_number(value.is_number() ? value.as_double() : 0, out);
  } else if (type == KeyType::kDate) {
    out += value.is_date() ? value.as_date().to_dbf() : std::string(8, ' ');
  } else if (value.is_text()) {
    out.append(value.as_text(), 0, width);
  } else {
    out += text_of(value).substr(0, width);
  }
  // Measured from start, so keys already in out stay whole; "AB" at width 4 gains two blanks.
  out.resize(start + width, ' ');
}

std::string seek_key(const Value& value, KeyType type, std::size_t width) {
  // A number sought among text keys becomes an empty string, as text_of has no form for it.
  if (type == KeyType::kText || (value.is_text() && type == KeyType::kDate)) return text_of(value);
  std::string key;
  append_key(value, type, width, key);
  return key;
}

}  // namespace tarsel::tables
