/*
 * Reads a decimal number with strtoull and turns the text left after it into a power-of-two shift.
 */
#include "util/byte_size.h"

#include <cerrno>
#include <cstdlib>

#include "util/ascii.h"

namespace tarsel::util {

std::optional<std::uint64_t> byte_size(const std::string& text) {
  char* end = nullptr;
  // An overflow shows only in errno, which strtoull does not clear on success.
  errno = 0;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || text[0] == '-') return std::nullopt;
  const std::string unit = lower_ascii(end);
  const int shift = unit.empty() ? 0 : unit == "k" ? 10 : unit == "m" ? 20 : unit == "g" ? 30 : -1;
  // The bound keeps the shift from losing high bits; "64K" passes with shift 10 and gives 65536.
  if (shift < 0 || n > (~0ULL >> shift)) return std::nullopt;
  return static_cast<std::uint64_t>(n) << shift;
}

}  // namespace tarsel::util
