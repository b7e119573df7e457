/*
 * Turns values into the fixed-width text stored in a record. Each type picks its own text, with an
 * empty one for a value of the wrong type, and fitted then cuts or pads it on the right, so the
 * result has the field's width.
 */
#include "services/tables/dbf_field_bytes.h"

namespace tarsel::tables {
namespace {

std::string fitted(std::string bytes, int width) {
  bytes.resize(static_cast<std::size_t>(width < 0 ? 0 : width), ' ');
  return bytes;
}

}  // namespace

std::string field_bytes_of(const DbfField& f, const Value& value) {
  switch (f.type) {
    case 'N':
      return fitted(value.is_number() ? format_number(value.as_double(), f.length, f.decimals) : "",
                    f.length);
    case 'D':
      return fitted(value.is_date() ? value.as_date().to_dbf() : "", f.length);
    case 'L':
      return fitted(value.is_logical() ? (value.as_logical() ? "T" : "F") : "", f.length);
    case 'M':
      // The block number is not known from the value; memo_pointer_bytes makes those bytes.
      return fitted("", f.length);
    default:
      return fitted(value.is_text() ? value.as_text() : "", f.length);
  }
}

bool number_fits(const DbfField& f, double value) {
  // Relies on format_number filling in asterisks when the number is too wide.
  return format_number(value, f.length, f.decimals).find('*') == std::string::npos;
}

std::string memo_pointer_bytes(const DbfField& f, std::uint32_t block) {
  return fitted(block == 0 ? "" : format_number(block, f.length, 0), f.length);
}

}  // namespace tarsel::tables
