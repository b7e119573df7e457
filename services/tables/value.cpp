#include "services/tables/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarsel::tables {

char Value::type_letter() const {
  switch (type()) {
    case Type::kLogical: return 'L';
    case Type::kText: return 'C';
    case Type::kNumber: return 'N';
    case Type::kDate: return 'D';
    case Type::kArray: return 'A';
  }
  return 'U';
}

// Values of different types are never equal. Arrays are equal only when they are the same array,
// whatever their elements; numbers compare without width and decimals.
bool Value::operator==(const Value& o) const {
  if (type() != o.type()) return false;
  if (is_array()) return &as_array() == &o.as_array();
  return v_ == o.v_;
}

std::string format_number(double value, int width, int decimals) {
  if (width < 1) width = 1;
  if (decimals < 0) decimals = 0;
  char buf[512];
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
  if (decimals == 0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // A whole number (a disk number, a count): printed as "%.0f" prints
    // it, without the general conversion; a negative zero shows as 0.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    const auto digits = static_cast<std::size_t>(r.ptr - buf);
    if (digits > static_cast<std::size_t>(width)) return std::string(static_cast<std::size_t>(width), '*');
    std::string out(static_cast<std::size_t>(width) - digits, ' ');
    return out.append(buf, digits);
  }
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    // A negative value that rounds to zero shows without its sign.
    bool all_zero = true;
    for (char c : s.substr(1))
      if (c != '0' && c != '.') all_zero = false;
    if (all_zero) s.erase(0, 1);
  }
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

}  // namespace tarsel::tables
