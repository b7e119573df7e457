// The command processor's copy on a disk that fails, with the failure
// asked for in TARSEL_FAIL_WRITES as the runner passes it: the message of
// the copy, no partial file, and an older target left as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/command_output.h"

namespace tarsel::command {
namespace {

std::string stand_in() {
  return testing::built_program("tools/command/tarsel-command").string();
}

// Runs "tarsel-command /c LINE" with drive D: on `dir`; gives its output.
std::string run(const testing::TempDir& dir, const std::string& faults, const std::string& line) {
  const std::string command = "cd '" + dir.path().string() + "' && TARSEL_DRIVE_D='" + dir.path().string() +
                              "' TARSEL_FAIL_WRITES='" + faults + "' '" + stand_in() + "' /c '" + line +
                              "' 2>&1";
  return testing::command_output(command);
}

TEST(CopyFaults, FailingTargetIsReportedAndLeftAsItWas) {
  struct Case {
    const char* faults;
    const char* message;
  };
  constexpr Case kCases[] = {
      {"ENOSPC,B.ZIP", "Insufficient disk space\n        0 file(s) copied\n"},
      {"ENOSPC,OUT", "Insufficient disk space\n        0 file(s) copied\n"},
      {"EIO,B.ZIP", "Write failure - D:\\OUT\\B.ZIP\n        0 file(s) copied\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.faults);
    testing::TempDir dir;
    dir.write("A.ZIP", std::string(200000, 'a'));  // several blocks
    std::filesystem::create_directories(dir / "OUT");
    dir.write("OUT/B.ZIP", "old copy");
    EXPECT_EQ(run(dir, c.faults, "copy D:\\A.ZIP D:\\OUT\\B.ZIP"), c.message);
    EXPECT_EQ(dir.read("OUT/B.ZIP"), "old copy");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "OUT")) ++entries;
    EXPECT_EQ(entries, 1u) << "no partial file is left";
  }
}

TEST(CopyFaults, AReadOnlyTargetIsRefusedAsACreateWouldBeAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; the unprivileged run checks it";
  testing::TempDir dir;
  dir.write("A.ZIP", "new");
  dir.write("B.ZIP", "old copy");
  std::filesystem::permissions(dir / "B.ZIP", std::filesystem::perms::owner_read);
  EXPECT_EQ(run(dir, "", "copy D:\\A.ZIP D:\\B.ZIP"), "File creation error - D:\\B.ZIP\n        0 file(s) copied\n");
  EXPECT_EQ(dir.read("B.ZIP"), "old copy");
}

TEST(CopyFaults, FaultsOnOtherFilesCopyAsUsual) {
  testing::TempDir dir;
  dir.write("A.ZIP", "archive");
  EXPECT_EQ(run(dir, "ENOSPC,OTHER.ZIP", "copy D:\\A.ZIP D:\\B.ZIP"), "        1 file(s) copied\n");
  EXPECT_EQ(dir.read("B.ZIP"), "archive");
  EXPECT_EQ(run(dir, "not a rule", "copy D:\\A.ZIP D:\\C.ZIP"), "        1 file(s) copied\n")
      << "a malformed value asks for nothing";
}

}  // namespace
}  // namespace tarsel::command
