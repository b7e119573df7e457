#include "services/tables/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tarsel::tables {
namespace {

// A number as "%.*f" prints it, right-aligned in `width`, asterisks when
// it does not fit, a negative that rounds to zero without its sign.
std::string printed(double value, int width, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  if (s.starts_with('-') && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

// Whole numbers take a way of their own to their text: it is the one the
// general conversion gives, at every width.
TEST(FormatNumber, WholeNumbersPrintAsTheGeneralConversionPrintsThem) {
  const double kValues[] = {0,    -0.0,  7,     -7,   120,   999,       1000,   -99, -100,
                            2.5,  -0.4,  3.5,   1e15, 1e15 - 1, -1e15 + 1, 1e20, 123456789012345,
                            0.49, 1e-300};
  for (const double v : kValues)
    for (const int width : {1, 3, 10, 20})
      for (const int decimals : {0, 2}) EXPECT_EQ(format_number(v, width, decimals), printed(v, width, decimals)) << v;
  EXPECT_EQ(format_number(std::numeric_limits<double>::infinity(), 3, 0), "***");
  EXPECT_EQ(format_number(std::nan(""), 3, 0), "***");
}

}  // namespace
}  // namespace tarsel::tables
