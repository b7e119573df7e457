/*
 * Checks the disk list line piece by piece: the number's width and overflow, the name's kept
 * padding, and the description's cut and unchanged bytes.
 */
#include "reports/disk_list_format.h"

#include <gtest/gtest.h>

namespace tarsel::reports {
namespace {

TEST(DiskListFormat, LineHoldsNumberFullNameAndFirst65Characters) {
  struct Case {
    double disknum;
    std::string_view catname;
    std::string description;
    std::string expected;
  };
  // The digits at the end make the cut visible: 60 letters and "01234" fill the 65 places, and
  // "56789" is dropped.
  const std::string seventy = std::string(60, 'd') + "0123456789";
  const Case kCases[] = {
      {7, "CHESS   ", "A game", "\r\n  7 CHESS    A game"},
      {123, "ABCDEFGH", "", "\r\n123 ABCDEFGH "},
      {1000, "BIG     ", "x", "\r\n*** BIG      x"},
      {7, "CHESS   ", seventy, "\r\n  7 CHESS    " + seventy.substr(0, 65)},
      {7, "CHESS   ", "two\r\nlines", "\r\n  7 CHESS    two\r\nlines"},
      {7, "CHESS   ", "kept blanks   ", "\r\n  7 CHESS    kept blanks   "},
  };
  for (const Case& c : kCases) EXPECT_EQ(disk_list_line(c.disknum, c.catname, c.description), c.expected);
}

}  // namespace
}  // namespace tarsel::reports
