/*
 * Runs the type listing against fixture catalogues and checks both the bytes of TYPELIST.TXT and
 * the state left behind. The listing is still open when DISKLIST returns, so the tests that read
 * it first close the alternate file, directly or through the disk list, and that close adds the
 * 1Ah byte.
 */
#include "reports/disklist.h"

#include <gtest/gtest.h>

#include "reports/disk_list_report.h"
#include "reports/report_goldens.h"
#include "tests/support/screen_assert.h"

namespace tarsel::reports {
namespace {

using test::ReportsFixture;

TEST(Disklist, WritesTheTypeListingByteForByte) {
  ReportsFixture f;
  DISKLIST(*f.ctx);
  ASSERT_TRUE(f.ctx->console.alternate().close().ok());
  EXPECT_EQ(f.read("TYPELIST.TXT"), test::type_listing_golden() + "\x1A");
}

TEST(Disklist, LeavesItsFileOpenForLaterLineOutputAndItsIndexActive) {
  ReportsFixture f;
  DISKLIST(*f.ctx);
  screen::Console& console = f.ctx->console;
  EXPECT_TRUE(console.alternate().is_open());
  EXPECT_TRUE(console.alternate_on);
  EXPECT_TRUE(console.console_on);
  EXPECT_TRUE(f.exists("TEMP.NTX"));
  f.ctx->db.go_top();
  EXPECT_EQ(f.ctx->db.recno(), 2u);  // blank CATNAME of type Game sorts first

  // Line output starts a new line before its text, so the addition reads CR LF, then "later", and
  // the 1Ah byte appears once, behind it.
  ASSERT_TRUE(console.line_out({tables::Value::text("later")}).ok());
  ASSERT_TRUE(console.alternate().close().ok());
  EXPECT_EQ(f.read("TYPELIST.TXT"), test::type_listing_golden() + "\r\nlater\x1A");
}

TEST(Disklist, ShowsOneDotPerListedGroupBehindItsMessage) {
  ReportsFixture f;
  DISKLIST(*f.ctx);
  testing::ScreenView screen(*f.ctx);
  // Game and Utility are listed; Lost has no product with a library file name.
  EXPECT_TRUE(screen.row_reads(5, "     Writing report to file \"Typelist.txt\".."));
}

TEST(Disklist, DiskListClosesTheTypeListingWithOneEndOfFileByte) {
  ReportsFixture f;
  DISKLIST(*f.ctx);
  // TYPELIST.TXT is still the alternate file here; the disk list closes it on opening its own,
  // which must add the 1Ah byte exactly once.
  write_disk_list(*f.ctx, "CREPORT");
  EXPECT_EQ(f.read("TYPELIST.TXT"), test::type_listing_golden() + "\x1A");
  EXPECT_EQ(f.read("DISKLIST.TXT"), test::disk_list_golden());
}

TEST(Disklist, TypeSortingFirstIsNotMistakenForTheStartOfTheListing) {
  // A type code that reads like the listing's start marker still gets its
  // group heading.
  ReportsFixture f({{"Odd", "ODD", "ZZZZZZZ", 1, 1, "19950307", "odd one"}});
  DISKLIST(*f.ctx);
  ASSERT_TRUE(f.ctx->console.alternate().close().ok());
  EXPECT_NE(f.read("TYPELIST.TXT").find("  ZZZZZZZ Files  "), std::string::npos);
}

TEST(Disklist, TableWithoutProductsOnTheDiscHasTheHeadingOnly) {
  ReportsFixture f({{"Gone", "", "Game", 1, 1, "19950307", "not on the disc"}});
  DISKLIST(*f.ctx);
  ASSERT_TRUE(f.ctx->console.alternate().close().ok());
  const std::string golden = test::type_listing_golden();
  // The golden text up to its first three line ends in a row is the heading; the only product has
  // no library file name, so no group follows it.
  EXPECT_EQ(f.read("TYPELIST.TXT"), golden.substr(0, golden.find("\r\n\r\n\r\n")) + "\x1A");
}

}  // namespace
}  // namespace tarsel::reports
