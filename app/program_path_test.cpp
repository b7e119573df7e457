/*
 * Checks how the start-up finds out where its program lies: the split of a DOS path into drive and
 * directory, the search for the started program, and the argument list with its DOS form of
 * argument 0. The lookups run in a temporary tree where bin/tarsel is the real file and CAT/tarsel
 * a link to it. A result therefore tells by its directory whether the link was followed.
 */
#include "app/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

// The names here have six or eleven characters, so the last backslash is the place of the cut. In
// C:\tarsel nothing is left before it, and the empty result becomes a single backslash.
TEST(ProgramDirectoryTest, CutsBeforeTheLastBackslashFollowedByAFileName) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
  } const kCases[] = {
      {"D:\\CAT\\PROGRAM.EXE", "D:", "\\CAT"},
      {"D:\\A\\B\\PROGRAM.EXE", "D:", "\\A\\B"},
      {"C:\\HOME\\ME\\CAT\\tarsel", "C:", "\\HOME\\ME\\CAT"},
      {"C:\\tarsel", "C:", "\\"},  // the root directory
      {"C:\\X\\tarsel", "C:", "\\X"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(program_drive(c.path), c.drive) << c.path;
    EXPECT_EQ(program_directory(c.path), c.dir) << c.path;
  }
}

class StartedProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "bin");
    fs::create_directories(root_.path() / "CAT");
    root_.write("bin/tarsel", "#!/bin/sh\n");
    ::chmod((root_.path() / "bin" / "tarsel").c_str(), 0755);
    fs::create_symlink(root_.path() / "bin" / "tarsel", root_.path() / "CAT" / "tarsel");
  }
  testing::TempDir root_;
};

TEST_F(StartedProgramTest, ARelativePathIsMadeAbsoluteWithoutFollowingLinks) {
  EXPECT_EQ(started_program("./tarsel", std::nullopt, root_.path() / "CAT"), root_.path() / "CAT" / "tarsel");
  EXPECT_EQ(started_program("../CAT/tarsel", std::nullopt, root_.path() / "bin"),
            root_.path() / "CAT" / "tarsel");
}

TEST_F(StartedProgramTest, ANameWithoutSlashIsLookedUpOnThePath) {
  // The first entry does not exist, so the search has to go on to the second. The current
  // directory CAT also holds a tarsel, which must not win.
  const std::string path = "/nonexistent:" + (root_.path() / "bin").string();
  EXPECT_EQ(started_program("tarsel", path, root_.path() / "CAT"), root_.path() / "bin" / "tarsel");
}

// A shell that found the program through an empty or relative PATH entry
// would make the catalogue directory (the current one) the program's; the
// program file itself is taken instead.
TEST_F(StartedProgramTest, ANameFoundOnlyThroughARelativePathEntryIsTheRunningProgramFile) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // Seen from this current directory, the entry CAT does lead to a file named tarsel, so a search
  // that accepted relative entries would return the link.
  for (const std::string path : {"", ":", ".", "CAT", "/nonexistent::"})
    EXPECT_EQ(started_program("tarsel", path, root_.path()), self) << "PATH=" << path;
}

TEST_F(StartedProgramTest, ArgumentZeroIsTheDosPathOnTheDriveThatHoldsIt) {
  const std::string c = root_.path().string();
  const auto drives = platform::Drives::from_environment(
      [c](const std::string& name) -> std::optional<std::string> {
        // Drive D: is the temporary root, so the host path below it, CAT/tarsel, comes out as
        // D:\CAT\tarsel.
        if (name == "TARSEL_DRIVE_D") return c;
        return std::nullopt;
      },
      root_.path());
  const auto args = program_arguments(drives, root_.path() / "CAT" / "tarsel", {"/m"});
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "D:\\CAT\\tarsel");
  EXPECT_EQ(args[1], "/m");
}

}  // namespace
}  // namespace tarsel::app
