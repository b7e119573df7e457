/*
 * Compares the pure format functions with literal text, covering column widths, overlong values
 * and the placing of line breaks. No files or catalogue are needed, since the inputs are plain
 * field values.
 */
#include "reports/type_list_format.h"

#include <gtest/gtest.h>

namespace tarsel::reports {
namespace {

// Dereferences the result of from_ymd unchecked, so pass real calendar dates only.
tables::Date ymd(int y, int m, int d) { return *tables::Date::from_ymd(y, m, d); }

TEST(TypeListFormat, EntryPrefixHas31Columns) {
  struct Case {
    std::string_view catname;
    tables::Date reldate;
    double disknum;
    std::string_view expected;
  };
  // The edges of each column: an empty date keeps its slashes, disk 1000 overflows three columns
  // into asterisks, and an 11-letter name loses the P of ".ZIP" so that the date still starts at
  // column 15.
  const Case kCases[] = {
      {"CHESS   ", ymd(1995, 3, 7), 12, "CHESS.ZIP     03/07/95   12    "},
      {"ABCDEFGH", ymd(2001, 12, 31), 1, "ABCDEFGH.ZIP  12/31/01    1    "},
      {"X", tables::Date(), 0, "X.ZIP           /  /      0    "},
      {"CHESS", ymd(1995, 3, 7), 999, "CHESS.ZIP     03/07/95  999    "},
      {"CHESS", ymd(1995, 3, 7), 1000, "CHESS.ZIP     03/07/95  ***    "},
      {"ABCDEFGHIJK", ymd(1995, 3, 7), 5, "ABCDEFGHIJK.ZI03/07/95    5    "},
  };
  for (const Case& c : kCases) {
    const std::string prefix = entry_prefix(c.catname, c.reldate, c.disknum);
    EXPECT_EQ(prefix, c.expected) << c.catname;
    EXPECT_EQ(prefix.size(), 31u) << c.catname;
  }
}

// "Shareware" is 9 characters once trimmed, leaving 43 - 9 = 34 closing asterisks. At 43 none
// remain, and a code of 50 is kept whole, making the banner 85 characters long.
TEST(TypeListFormat, BannerIs78CharactersForCodesUpTo43) {
  EXPECT_EQ(group_banner("Shareware "), std::string(25, '*') + "  Shareware Files  " + std::string(34, '*'));
  EXPECT_EQ(group_banner("Shareware ").size(), 78u);
  const std::string code43(43, 'T');
  EXPECT_EQ(group_banner(code43), std::string(25, '*') + "  " + code43 + " Files  ");
  const std::string code50(50, 'T');
  EXPECT_EQ(group_banner(code50), std::string(25, '*') + "  " + code50 + " Files  ");
}

TEST(TypeListFormat, GroupHeadingStartsWithTwoEmptyLines) {
  // Three breaks give two empty lines because the first only ends the line before.
  EXPECT_EQ(group_heading("PD"), "\r\n\r\n\r\n" + group_banner("PD") +
                                     "\r\nFile Name     Date     Disk#   Description\r\n" +
                                     std::string(78, '-'));
}

TEST(TypeListFormat, HeadingHasNoLineBreakBeforeTheTitle) {
  const std::string heading = type_list_heading("Tarsel Utility Directory");
  EXPECT_EQ(heading.substr(0, heading.find("\r\n")),
            "          PD/Shareware File Listings for Tarsel Utility Directory.");
  // Skipping the two characters of CR LF lands on the notice's indent; rfind below finds the last
  // break, which leaves just the telephone line.
  EXPECT_EQ(heading.substr(heading.find("\r\n") + 2, 18), std::string(18, ' '));
  EXPECT_EQ(heading.substr(heading.rfind("\r\n") + 2), std::string(15, ' ') + std::string(kTypeListPhones));
}

}  // namespace
}  // namespace tarsel::reports
