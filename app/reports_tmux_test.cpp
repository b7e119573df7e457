// The reports menu on a real terminal, through the real binary: choice 0,
// the type listing, the delimited conversion of every product, and back out
// of both menus. The type listing's file is closed with its 1Ah byte when
// the program ends. Skipped when tmux is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

TEST(ReportsTmuxTest, TypeListingAndConversionThenBothMenusEnd) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  testing::copy_fixture_catalogue(dir.path());
  // The reports are written into the program's own directory.
  fs::create_symlink(testing::built_program("app/tarsel"), dir / "tarsel");

  testing::TmuxPane pane(dir.path(), "./tarsel; echo EXIT=$?");
  ASSERT_TRUE(pane.shows("Enter selection:")) << pane.pane();
  pane.keys("0");
  ASSERT_TRUE(pane.shows("Reports and Conversion Menu")) << pane.pane();
  pane.keys("1");
  pane.keys("4");
  ASSERT_TRUE(pane.shows("Include only products in Library (L), or all products (A)?")) << pane.pane();
  pane.keys("A");
  ASSERT_TRUE(pane.lacks("Include only products")) << pane.pane();
  ASSERT_TRUE(pane.shows("Reports and Conversion Menu")) << pane.pane();
  pane.keys("R");
  ASSERT_TRUE(pane.shows("Reports, documentation, and data conversion")) << pane.pane();
  pane.keys("R");
  ASSERT_TRUE(pane.ended()) << pane.pane();
  EXPECT_NE(pane.pane().find("EXIT=0"), std::string::npos) << pane.pane();

  const std::string listing = testing::read_file(dir / "TYPELIST.TXT");
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.back(), '\x1a');
  EXPECT_NE(listing.substr(0, 80).find("PD/Shareware File Listings for Tarsel Utility Directory"),
            std::string::npos);
  const std::string converted = testing::read_file(dir / "DATABASE.DEL");
  EXPECT_EQ(std::count(converted.begin(), converted.end(), '\n'), 60);  // every product
  EXPECT_TRUE(converted.ends_with("\r\n\x1a"));
  EXPECT_TRUE(fs::exists(dir / "TEMP.NTX"));
}

}  // namespace
}  // namespace tarsel::app
