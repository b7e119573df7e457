/*
 * Exercises Drives, which maps DOS drive letters and paths onto host directories: lookup without
 * regard to case, a current directory for each drive, names for new files, device names, and the
 * text that carries the state to a copy. The fixture tests start in the cat directory of a
 * temporary drive C: and get a fresh set of files each time, so changes made by one test do not
 * reach the next. The other tests build their own mapping from a fake environment or call static
 * functions. Several expected names differ only in case, so the host file system must tell case
 * apart.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/fake_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

using testing::env_of;

// Drive C: is the temporary directory (holding CAT\ and WORK\), drive A:
// a second one; the program starts in C:\CAT.
class DrivesTest : public ::testing::Test {
 protected:
  // README, Readme and readme must exist side by side, as must ReadMe.txt and readme.TXT, so that
  // the choice among them can be tested. Sub is spelled in mixed case to tell the host's spelling
  // from the one a test types.
  void SetUp() override {
    fs::create_directories(c_.path() / "cat" / "Sub");
    fs::create_directories(c_.path() / "work");
    c_.write("cat/tarsel.dbf", "t");
    c_.write("cat/README", "1");
    c_.write("cat/Readme", "2");
    c_.write("cat/readme", "3");
    c_.write("cat/ReadMe.txt", "4");
    c_.write("cat/readme.TXT", "5");
    c_.write("cat/Sub/x.zip", "z");
    a_.write("DISK.TXT", "a");
    // The last argument is the host's working directory. It lies below the root given for C:,
    // which is why the tests begin on drive 2 in "cat".
    drives_ = Drives::from_environment(
        env_of({{"TARSEL_DRIVE_C", c_.path().string()}, {"TARSEL_DRIVE_A", a_.path().string()}}),
        c_.path() / "cat");
  }
  // The name is joined as it stands, without case folding, so it has to be given in the host's
  // spelling.
  fs::path in_c(const std::string& rel) const { return c_.path() / rel; }

  // Members are destroyed in reverse order, so drives_ goes before the directories it was built
  // from.
  testing::TempDir c_, a_;
  Drives drives_;
};

TEST_F(DrivesTest, StartsOnDriveCInTheWorkingDirectory) {
  // Drives are numbered from 0 for A:, so C: is 2 and 26 is the first number past Z:.
  EXPECT_EQ(drives_.current_drive(), 2);
  EXPECT_EQ(drives_.current_directory(), "cat");
  EXPECT_EQ(drives_.current_directory(0), "");
  EXPECT_TRUE(drives_.drive_exists(0));
  EXPECT_FALSE(drives_.drive_exists(1));
  EXPECT_FALSE(drives_.drive_exists(26));
  EXPECT_FALSE(drives_.drive_exists(-1));
}

TEST_F(DrivesTest, ResolvesDosPathsToHostPaths) {
  struct Case {
    const char* dos;
    const char* host;  // relative to drive C's root; "" = not found
  } const kCases[] = {
      {"TARSEL.DBF", "cat/tarsel.dbf"},
      {"tarsel.dbf", "cat/tarsel.dbf"},
      {"C:\\CAT\\SUB\\X.ZIP", "cat/Sub/x.zip"},
      {"c:/cat/sub/X.ZIP", "cat/Sub/x.zip"},
      {"SUB\\..\\TARSEL.DBF", "cat/tarsel.dbf"},
      {".\\SUB\\.\\X.ZIP", "cat/Sub/x.zip"},
      {"..\\WORK", "work"},
      {"\\CAT", "cat"},
      {"\\..\\..\\CAT", "cat"},  // ".." never climbs above the drive root
      {"..\\..\\..\\cat\\tarsel.dbf", "cat/tarsel.dbf"},
      {"C:TARSEL.DBF", "cat/tarsel.dbf"},
      {"\\", "."},
      {"MISSING.DBF", ""},
      {"TARSEL.DBF\\X", ""},  // a file is no directory
      {"B:\\X", ""},          // no such drive
      {"1:\\X", ""},
  };
  // Relative names start in cat: "SUB\..\TARSEL.DBF" goes down into Sub, back up to cat and ends
  // at tarsel.dbf.
  for (const auto& c : kCases) {
    auto got = drives_.resolve_existing(c.dos);
    if (*c.host == '\0') {
      EXPECT_FALSE(got) << c.dos;
    } else {
      // The assertion leaves the test here when nothing was found, since *got may not be read from
      // an empty optional.
      ASSERT_TRUE(got) << c.dos;
      // Paths compare part by part as text, so the root joined with "." would differ from the
      // plain root although both name one directory.
      const fs::path want = std::string(c.host) == "." ? c_.path() : in_c(c.host);
      EXPECT_EQ(*got, want) << c.dos;
    }
  }
}

TEST_F(DrivesTest, ExactNameWinsElseFirstInByteOrder) {
  struct Case {
    const char* dos;
    const char* host;
  } const kCases[] = {
      {"Readme", "Readme"},         {"readme", "readme"},
      {"README", "README"},         {"rEADME", "README"},  // "README" < "ReadMe" < "readme"
      {"README.TXT", "ReadMe.txt"}, {"readme.TXT", "readme.TXT"},
  };
  // README.TXT has no exact match, so byte order decides: 'R' (0x52) comes before 'r' (0x72),
  // which puts ReadMe.txt ahead of readme.TXT.
  for (const auto& c : kCases) {
    auto got = drives_.resolve_existing(c.dos);
    ASSERT_TRUE(got) << c.dos;
    EXPECT_EQ(got->filename(), c.host) << c.dos;
  }
}

TEST_F(DrivesTest, OtherDriveRelativeToItsOwnDirectory) {
  // Made after drives_ was built, so the lookups below must see the disk as it is now, not as it
  // was at construction.
  fs::create_directories(a_.path() / "games");
  a_.write("games/g1.zip", "g");
  EXPECT_EQ(drives_.resolve_existing("A:DISK.TXT"), a_.path() / "DISK.TXT");
  // From here "A:G1.ZIP" starts in games, while "A:\DISK.TXT" still starts at the root because of
  // its leading backslash.
  ASSERT_EQ(drives_.change_directory("A:GAMES"), 0);
  EXPECT_EQ(drives_.current_drive(), 2) << "a directory change never selects the drive";
  EXPECT_EQ(drives_.current_directory(0), "games");
  EXPECT_EQ(drives_.resolve_existing("A:G1.ZIP"), a_.path() / "games" / "g1.zip");
  EXPECT_EQ(drives_.resolve_existing("A:\\DISK.TXT"), a_.path() / "DISK.TXT");
  // Once A: is selected, a name without a letter uses the directory set for A: earlier.
  drives_.select_drive(0);
  EXPECT_EQ(drives_.current_drive(), 0);
  EXPECT_EQ(drives_.resolve_existing("G1.ZIP"), a_.path() / "games" / "g1.zip");
}

TEST_F(DrivesTest, SelectingAMissingDriveChangesNothing) {
  // 1 is a proper letter (B:) without a mapping; the others lie outside 0 to 25.
  for (int drive : {1, -1, 26, 99}) {
    drives_.select_drive(drive);
    EXPECT_EQ(drives_.current_drive(), 2);
  }
}

TEST_F(DrivesTest, ChangeDirectoryKeepsHostSpellingAndRefusesMissingOnes) {
  EXPECT_EQ(drives_.change_directory("SUB"), 0);
  EXPECT_EQ(drives_.current_directory(), "cat\\Sub");
  EXPECT_EQ(drives_.change_directory("NOWHERE"), -1);
  // The current directory is Sub by now, where x.zip does exist: it is refused for being a file,
  // not for being missing.
  EXPECT_EQ(drives_.change_directory("X.ZIP"), -1);
  EXPECT_EQ(drives_.change_directory(""), -1);
  // Still the directory from before the three refusals, so a failed change leaves the state alone.
  EXPECT_EQ(drives_.current_directory(), "cat\\Sub");
  EXPECT_EQ(drives_.change_directory("\\"), 0);
  EXPECT_EQ(drives_.current_directory(), "");
  // At the root ".." succeeds and stays there, as it does in path lookup.
  EXPECT_EQ(drives_.change_directory(".."), 0);
  EXPECT_EQ(drives_.current_directory(), "");
}

TEST_F(DrivesTest, MakeDirectory) {
  EXPECT_EQ(drives_.make_directory("$.TMP"), 0);
  EXPECT_TRUE(fs::is_directory(in_c("cat/$.TMP")));
  EXPECT_EQ(drives_.make_directory("$.tmp"), -1) << "exists already, in another case";
  // The parent NO does not exist, and missing parents are not created along the way.
  EXPECT_EQ(drives_.make_directory("NO\\SUCH"), -1);
  EXPECT_EQ(drives_.change_directory("$.tmp"), 0);
  // The directory was entered as "$.tmp", yet the name reported is the one it was created with.
  EXPECT_EQ(drives_.current_directory(), "cat\\$.TMP");
}

TEST_F(DrivesTest, CreateTakesAnExistingNameThatDiffersInCase) {
  EXPECT_EQ(drives_.resolve_for_create("TARSEL.DBF"), in_c("cat/tarsel.dbf"));
  // The existing directory takes the host's spelling, Sub, while the new last part keeps the case
  // it was typed in.
  EXPECT_EQ(drives_.resolve_for_create("sub\\New.Txt"), in_c("cat/Sub/New.Txt"));
  EXPECT_EQ(drives_.resolve_for_create("C:\\WORK\\DEFAULT.MEM"), in_c("work/DEFAULT.MEM"));
  // The refusals cover a missing parent, an unmapped drive, and paths that end without a file
  // name: a trailing backslash, ".." and the empty string.
  EXPECT_FALSE(drives_.resolve_for_create("NOSUCH\\X.TXT"));
  EXPECT_FALSE(drives_.resolve_for_create("B:X.TXT"));
  EXPECT_FALSE(drives_.resolve_for_create("SUB\\"));
  EXPECT_FALSE(drives_.resolve_for_create(".."));
  EXPECT_FALSE(drives_.resolve_for_create(""));
}

TEST(DrivesDevice, NulAndPrnInAnyFormAreDevices) {
  struct Case {
    const char* path;
    Device device;
  } const kCases[] = {
      {"NUL", Device::kNul},          {"nul", Device::kNul},
      {"NUL:", Device::kNul},         {"nul.txt", Device::kNul},
      {"C:\\DIR\\NUL", Device::kNul}, {"PRN", Device::kPrn},
      {"prn:", Device::kPrn},         {"Prn.Txt", Device::kPrn},
      {"A:PRN", Device::kPrn},        {"PRNX", Device::kNone},
      {"NULL", Device::kNone},        {"PRN\\X", Device::kNone},
      {"README", Device::kNone},      {"", Device::kNone},
      {"XPRN.TXT", Device::kNone},
  };
  // Only the last component counts, without its extension or closing colon, and it must match as a
  // whole: "A:PRN" and "Prn.Txt" are devices, "PRN\X" and "NULL" are not.
  for (const auto& c : kCases) EXPECT_EQ(Drives::device_of(c.path), c.device) << c.path;
}

TEST(DrivesEnvironment, WorkingDirectoryUnderAMappedDriveMakesItCurrent) {
  testing::TempDir disc;
  fs::create_directories(disc.path() / "cat");
  auto drives =
      Drives::from_environment(env_of({{"TARSEL_DRIVE_D", disc.path().string()}}), disc.path() / "cat");
  EXPECT_EQ(drives.current_drive(), 3);
  EXPECT_EQ(drives.current_directory(), "cat");
  // No variable maps C: here, so its root is the host's own root.
  EXPECT_EQ(drives.drive_root(2), fs::path("/"));
  // The leading "/" is dropped and the others turned round: a host directory /tmp/t/cat is
  // expected as "tmp\t\cat".
  std::string c_dir = (disc.path() / "cat").relative_path().string();
  for (char& ch : c_dir)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(drives.current_directory(2), c_dir) << "drive C: keeps the host's working directory";
  // C:, rooted at "/", contains this file too, but the name is expected on D:. The root itself
  // lies outside D:, so the next check can only get C:.
  EXPECT_EQ(drives.to_dos(disc.path() / "cat" / "x.zip"), "D:\\cat\\x.zip");
  EXPECT_EQ(drives.to_dos("/"), "C:\\");
  EXPECT_FALSE(drives.drive_exists(0));
}

// A directory named "x\..\..\demo\CAT" would, written into a DOS path,
// be split at its backslashes and its ".." applied: another catalogue.
TEST(DrivesEnvironment, AHostNameWithBackslashesIsNeverParsedAsADosPath) {
  testing::TempDir t;
  // To the host the last part is one directory name. Split at its backslashes it would lead from
  // a/b into x, up twice to a, and down to demo/CAT, where the file holding "another" waits to
  // expose the mistake.
  const fs::path odd = t.path() / "a" / "b" / "x\\..\\..\\demo\\CAT";
  fs::create_directories(odd);
  fs::create_directories(t.path() / "a" / "demo" / "CAT");
  testing::write_file(odd / "TARSEL.DBF", "own");
  testing::write_file(t.path() / "a" / "demo" / "CAT" / "TARSEL.DBF", "another");
  // The empty string stands for the round in which no drive is mapped; env then stays empty.
  for (const char* mapped : {"", "TARSEL_DRIVE_D"}) {
    SCOPED_TRACE(*mapped ? "below drive D:" : "below drive C: only");
    std::map<std::string, std::string> env;
    if (*mapped) env[mapped] = t.path().string();
    auto drives = Drives::from_environment(env_of(env), odd);
    EXPECT_EQ(drives.resolve_existing("."), odd);
    EXPECT_EQ(drives.resolve_existing("TARSEL.DBF"), odd / "TARSEL.DBF");
    EXPECT_EQ(drives.current_directory(), "") << "the directory is the root of a drive of its own";
    // D: is taken in one round and free in the other, so only a letter after C: is required.
    EXPECT_GE(drives.current_drive(), 3);
    // Its DOS name, whatever drive gives it, leads back to it.
    const auto dos = drives.to_dos(odd / "TARSEL.DBF");
    ASSERT_TRUE(dos);
    EXPECT_EQ(drives.resolve_existing(*dos), odd / "TARSEL.DBF") << *dos;
  }
}

TEST(DrivesEnvironment, UnmappedLettersAndEmptyValuesAreNoDrives) {
  auto drives = Drives::from_environment(env_of({{"TARSEL_DRIVE_A", ""}}), "/");
  // An empty value maps nothing, which leaves C: (2) as the single drive.
  for (int d = 0; d < 26; ++d) EXPECT_EQ(drives.drive_exists(d), d == 2) << d;
  EXPECT_EQ(drives.current_directory(), "");
}

TEST_F(DrivesTest, EnvironmentValueRoundTrips) {
  ASSERT_EQ(drives_.change_directory("A:\\"), 0);
  // This must come before drive 0 is selected: SUB has no letter and is looked up on the current
  // drive, still C:.
  ASSERT_EQ(drives_.change_directory("SUB"), 0);
  drives_.select_drive(0);
  auto copy = Drives::from_environment_value(drives_.to_environment_value());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->current_drive(), 0);
  EXPECT_EQ(copy->current_directory(2), "cat\\Sub");
  EXPECT_EQ(copy->drive_root(0), drives_.drive_root(0));
  EXPECT_FALSE(copy->drive_exists(1));
  // A: is current in the copy, so this name is found only if the directory of C: came across as
  // well.
  EXPECT_EQ(copy->resolve_existing("C:X.ZIP"), in_c("cat/Sub/x.zip"));
}

TEST(DrivesEnvironment, EnvironmentValueWithOddBytesRoundTrips) {
  testing::TempDir dir;
  // The name contains ';', ',' and '=', which divide the fields of the value, and '%', which
  // begins an escape, so it survives only if these are escaped when written.
  const fs::path odd = dir.path() / "a;b,c=d%e f";
  fs::create_directories(odd);
  auto drives = Drives::from_environment(env_of({{"TARSEL_DRIVE_E", odd.string()}}), odd);
  auto copy = Drives::from_environment_value(drives.to_environment_value());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->current_drive(), 4);
  EXPECT_EQ(copy->drive_root(4), odd);
}

TEST(DrivesEnvironment, MalformedEnvironmentValuesAreRefused) {
  // Each is a departure from the valid "1;C;C=/," below: for example the closing comma is missing,
  // "%2" lacks its second digit, "%zz" is not hexadecimal, B is current without having a root, or
  // the root is empty.
  for (const char* bad :
       {"", "1", "2;C;C=/,", "1;C", "1;C;C=/", "1;C;C=%2,", "1;C;C=%zz,", "1;B;C=/,", "1;C;C=,"})
    EXPECT_FALSE(Drives::from_environment_value(bad)) << bad;
  EXPECT_TRUE(Drives::from_environment_value("1;C;C=/,"));
}

}  // namespace
}  // namespace tarsel::platform
