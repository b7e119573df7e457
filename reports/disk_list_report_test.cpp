/*
 * Runs the disk list against small catalogues and compares the whole file, then checks the state
 * it leaves in the database and the console. The cases centre on where the list starts, with and
 * without the library filter.
 */
#include "reports/disk_list_report.h"

#include <gtest/gtest.h>

#include "reports/report_goldens.h"

namespace tarsel::reports {
namespace {

using test::ReportsFixture;

TEST(DiskListReport, ListsFromDiskOneInDiskOrderForEitherAnswer) {
  // Both filters give the same list because products on disk 0 come before disk 1 in the index,
  // and the seek passes over them anyway.
  for (const char* filter : {"disknum<>0", ""}) {
    ReportsFixture f;
    f.ctx->db.set_filter(filter);
    write_disk_list(*f.ctx, "CREPORT");
    EXPECT_EQ(f.read("DISKLIST.TXT"), test::disk_list_golden()) << filter;
  }
}

TEST(DiskListReport, LeavesNoIndexActiveAndTheConsoleSwitchOff) {
  ReportsFixture f;
  write_disk_list(*f.ctx, "CREPORT");
  EXPECT_EQ(f.ctx->db.area().index(), nullptr);
  // The index is closed but its file stays on disk.
  EXPECT_TRUE(f.exists("TEMP.NTX"));
  EXPECT_FALSE(f.ctx->console.console_on);
  EXPECT_FALSE(f.ctx->console.alternate_on);
  EXPECT_FALSE(f.ctx->console.alternate().is_open());
}

TEST(DiskListReport, CatalogueWithoutLibraryProductsGivesTheEndOfFileByteAlone) {
  // The only product is on disk 0, so the seek ends at the end of the table and closing the file
  // writes its one byte.
  ReportsFixture f({{"Gone", "GONE", "Game", 1, 0, "19950307", "not in the library"}});
  write_disk_list(*f.ctx, "CREPORT");
  EXPECT_EQ(f.read("DISKLIST.TXT"), "\x1A");
}

TEST(DiskListReport, ListingStartsAtDiskOneSoWithoutADiskOneItHoldsTheEndOfFileByteAlone) {
  struct Case {
    const char* what;
    std::vector<test::FixtureRecord> records;
    std::string golden;
  };
  // Soft seek would stop on disk 2 in the first case; the exact seek finds nothing. In the second,
  // -2 sorts before 1 and is left out.
  const Case kCases[] = {
      {"no disk 1, higher disks present",
       {{"Three", "THREE", "Game", 1, 3, "19950307", "on three"},
        {"Two", "TWO", "Game", 1, 2, "19950307", "on two"},
        {"None", "NONE", "Game", 1, 0, "19950307", "not in the library"}},
       "\x1A"},
      {"disk 1 present: the higher disks follow it",
       {{"Three", "THREE", "Game", 1, 3, "19950307", "on three"},
        {"One", "ONE", "Game", 1, 1, "19950307", "on one"},
        {"Below", "BELOW", "Game", 1, -2, "19950307", "below one"}},
       "\r\n  1 ONE      on one\r\n  3 THREE    on three\x1A"},
  };
  for (const Case& c : kCases) {
    for (const char* filter : {"disknum<>0", ""}) {
      ReportsFixture f(c.records);
      f.ctx->db.set_filter(filter);
      write_disk_list(*f.ctx, "CREPORT");
      EXPECT_EQ(f.read("DISKLIST.TXT"), c.golden) << c.what << " / filter " << filter;
      EXPECT_EQ(f.ctx->db.area().index(), nullptr) << c.what;
      // The seek switches soft seek off for itself and must put the earlier setting back.
      EXPECT_FALSE(f.ctx->db.softseek()) << c.what;
    }
  }
}

}  // namespace
}  // namespace tarsel::reports
