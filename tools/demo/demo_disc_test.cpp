/*
 * Writes whole discs into temporary directories and looks at the result: a small disc with
 * archives, readme and link, a large one without archives, and one whose program is missing. The
 * texts of an archive are checked separately, straight from archive_files, without running zip.
 * Some expected counts rest on the fixed positions that demo_products and write_archives leave
 * out, so changing those can break them.
 */
#include "tools/demo/demo_disc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "services/tables/database.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_catalogue.h"

namespace tarsel::demo {
namespace {
namespace fs = std::filesystem;

bool have_zip() { return std::system("command -v zip >/dev/null 2>&1") == 0; }

TEST(DemoDiscTest, WritesTheCatalogueArchivesReadmeAndProgramLink) {
  if (!have_zip()) GTEST_SKIP() << "zip is not installed";
  testing::TempDir out;
  out.write("tarsel-binary", "#!/bin/sh\n");
  ASSERT_TRUE(write_demo_disc({.out = out.path(), .program = out / "tarsel-binary", .products = 40}).ok());
  const fs::path cat = out / "CAT";
  EXPECT_EQ(fs::read_symlink(cat / "tarsel"), out / "tarsel-binary");

  const std::string readme = testing::read_file(cat / "README");
  EXPECT_NE(readme.find("\r\n"), std::string::npos);
  EXPECT_EQ(readme.find('\n'), readme.find("\r\n") + 1);  // every line ends with CR LF
  for (std::size_t at = readme.find('\n'); at != std::string::npos; at = readme.find('\n', at + 1))
    EXPECT_EQ(readme[at - 1], '\r') << at;

  // Every product with an archive names an existing file; some have none.
  platform::Drives drives =
      platform::Drives::from_environment([](const std::string&) { return std::nullopt; }, cat);
  tables::Database db(drives);
  db.use("TARSEL");
  ASSERT_EQ(db.record_count(), 40u);
  int blank = 0, zero_disk = 0, archives = 0;
  for (db.go_top(); !db.eof(); db.skip()) {
    std::string catname = db.field("CATNAME").as_text();
    // Cuts the blanks that pad a character field. For a name of blanks only, find_last_not_of
    // gives npos, and npos + 1 wraps to 0, so the whole string is erased.
    catname.erase(catname.find_last_not_of(' ') + 1);
    blank += catname.empty();
    zero_disk += db.field("DISKNUM").as_double() == 0;
    archives += !catname.empty() && fs::exists(out / "ARCHIVES" / (catname + ".ZIP"));
  }
  EXPECT_GT(blank, 0);
  EXPECT_GT(zero_disk, 0);
  // It is 34 of the 40: positions 7 and 26 have a blank name, and 3, 14, 25 and 36 get no archive.
  EXPECT_GT(archives, 30);
  db.use("DBTYPES");
  EXPECT_EQ(db.record_count(), 12u);
}

TEST(DemoDiscTest, OneArchiveHoldsAFileOverOneHundredKilobytes) {
  const Product p = demo_products(1).front();
  std::size_t largest = 0;
  for (const ArchiveFile& f : archive_files(p, true)) largest = std::max(largest, f.text.size());
  EXPECT_GT(largest, 100u * 1024);
  // Without the manual the texts stay small, as description and advert have under 900 characters
  // each.
  for (const ArchiveFile& f : archive_files(p, false)) EXPECT_LT(f.text.size(), 100u * 1024);
}

TEST(DemoDiscTest, TheLargeCatalogueHasNoArchives) {
  testing::TempDir out;
  // No program is given, so no link is made, and zip is not run, so the test needs no skip.
  ASSERT_TRUE(write_demo_disc({.out = out.path(), .large = 2000}).ok());
  EXPECT_TRUE(fs::exists(out / "CAT" / "TARSEL.DBF"));
  EXPECT_TRUE(fs::exists(out / "CAT" / "DBTYPES.DBF"));
  EXPECT_FALSE(fs::exists(out / "ARCHIVES"));
}

TEST(DemoDiscTest, AMissingProgramIsReported) {
  testing::TempDir out;
  EXPECT_FALSE(write_demo_disc({.out = out.path(), .program = out / "nothing", .products = 3}).ok());
}

}  // namespace
}  // namespace tarsel::demo
