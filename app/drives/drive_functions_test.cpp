/*
 * Runs the drive functions against real temporary directories mapped to drives C and D, and
 * getargv against a plain list. Each fixture test gets a fresh pair of directories and starts on
 * drive C in WORK, so the expected drive number is 2 and changes made by one test do not reach
 * another.
 */
#include "app/drives/drive_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "tests/support/temp_dir.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

// Drive C: holds WORK and CAT; drive D: is a second directory.
class DriveFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(c_.path() / "WORK");
    fs::create_directories(c_.path() / "CAT");
    const std::string c = c_.path().string(), d = d_.path().string();
    // The lambda copies both path strings, so it does not depend on SetUp's locals. Names other
    // than the two drive variables yield nothing, which leaves C and D as the only drives
    // configured here.
    drives_ = platform::Drives::from_environment(
        [c, d](const std::string& name) -> std::optional<std::string> {
          if (name == "TARSEL_DRIVE_C") return c;
          if (name == "TARSEL_DRIVE_D") return d;
          return std::nullopt;
        },
        c_.path() / "WORK");
  }
  testing::TempDir c_, d_;
  platform::Drives drives_;
};

TEST_F(DriveFunctionsTest, CurdrvNamesTheCurrentDrive) {
  EXPECT_EQ(curdrive(drives_), 2);
  EXPECT_EQ(curdrv(drives_), "C:");
  setdrive(drives_, 3);
  EXPECT_EQ(curdrv(drives_), "D:");
}

// Covers both ways of selecting nothing: a first character that is no letter, and the letter E,
// which is valid but has no drive behind it.
TEST_F(DriveFunctionsTest, SetdrvSelectsOnlyByALetterOfAnExistingDrive) {
  struct Case {
    const char* text;
    const char* drive_after;
  } const kCases[] = {
      {"d:", "D:"}, {"D", "D:"},  {"Dxyz", "D:"},                // letter in either case, rest ignored
      {"", "C:"},   {"1:", "C:"}, {" ", "C:"},    {"E:", "C:"},  // no letter, or no such drive
  };
  for (const Case& c : kCases) {
    // Going back to C before each case matters: otherwise a case that selects nothing would still
    // show D from the case before.
    setdrive(drives_, 2);
    EXPECT_TRUE(setdrv(drives_, c.text)) << c.text;
    EXPECT_EQ(curdrv(drives_), c.drive_after) << '"' << c.text << '"';
  }
}

// The number 1 lies within the letters, as B, but no such drive exists; -1, 26 and 99 lie outside
// them.
TEST_F(DriveFunctionsTest, SetdriveWithANumberOfNoDriveChangesNothing) {
  for (int n : {-1, 1, 26, 99}) {
    setdrive(drives_, n);
    EXPECT_EQ(curdrive(drives_), 2) << n;
  }
}

// The steps build on each other: the refused change must leave WORK, the root then reads as an
// empty text, and "cat" is found from there as CAT despite its case.
TEST_F(DriveFunctionsTest, CdRefusesAMissingDirectoryAndKeepsTheCurrentOne) {
  EXPECT_EQ(cd(drives_, "\\NOWHERE"), -1);
  EXPECT_EQ(drives_.current_directory(), "WORK");
  EXPECT_EQ(cd(drives_, "\\"), 0);
  EXPECT_EQ(drives_.current_directory(), "");
  EXPECT_EQ(cd(drives_, "cat"), 0);
  EXPECT_EQ(drives_.current_directory(), "CAT");
}

TEST_F(DriveFunctionsTest, CdOnAnotherDriveLeavesTheCurrentDrive) {
  fs::create_directories(d_.path() / "ZIPS");
  EXPECT_EQ(cd(drives_, "D:\\ZIPS"), 0);
  EXPECT_EQ(curdrv(drives_), "C:");
  EXPECT_EQ(drives_.current_directory(), "WORK");
  // Drive 3 is D: its own current directory moved, though C stayed current.
  EXPECT_EQ(drives_.current_directory(3), "ZIPS");
}

// The same call succeeds and then fails because the directory now exists; the last path fails
// because its parent is missing.
TEST_F(DriveFunctionsTest, MdCreatesOnceAndRefusesAnExistingDirectory) {
  EXPECT_EQ(md(drives_, "$.TMP"), 0);
  EXPECT_TRUE(fs::is_directory(c_.path() / "WORK" / "$.TMP"));
  EXPECT_EQ(md(drives_, "$.TMP"), -1);
  EXPECT_EQ(md(drives_, "\\NO\\SUCH\\PARENT"), -1);
}

// With three arguments the valid numbers are 0 to 2. 2.7 truncates to 2, while 3, -1, NaN and
// infinity all give the empty text.
TEST(GetargvTest, GivesTheArgumentOrTheEmptyText) {
  const std::vector<std::string> args = {"C:\\CAT\\tarsel", "/M", "second"};
  struct Case {
    std::optional<double> n;
    const char* expected;
  } const kCases[] = {
      {std::nullopt, "C:\\CAT\\tarsel"},
      {0.0, "C:\\CAT\\tarsel"},
      {1.0, "/M"},
      {2.0, "second"},
      {2.7, "second"},
      {3.0, ""},
      {-1.0, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},  // a number that names no argument
      {std::numeric_limits<double>::infinity(), ""},
  };
  // The failure message prints -99 for the case without a number.
  for (const Case& c : kCases) EXPECT_EQ(getargv(args, c.n), c.expected) << (c.n ? *c.n : -99);
}

}  // namespace
}  // namespace tarsel::app
