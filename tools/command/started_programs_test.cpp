// Where the real command processor starts a host program: in its own
// working directory, which the runner entered through the directory it had
// checked, as long as no cd moved the current directory; never by looking
// the current directory's path up again, which another user could have
// pointed elsewhere meanwhile.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/machine/child_report.h"
#include "tests/support/built_programs.h"
#include "tests/support/drive_d.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace tarsel::command {
namespace {

namespace fs = std::filesystem;

// Runs tarsel-command with the command lines `lines` on its input, working
// in `cwd`, with the drive map (and current directory) `drives` as the
// runner hands it over.
void run_in(const fs::path& cwd, const platform::Drives& drives, const std::string& lines) {
  const std::string command = "cd " + testing::shell_quoted(cwd.string()) + " && printf " +
                              testing::shell_quoted(lines + "exit\n") + " | env " +
                              machine::kDrivesVariable + "=" +
                              testing::shell_quoted(drives.to_environment_value()) + " " +
                              testing::shell_quoted(testing::built_program("tools/command/tarsel-command").string()) +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(StartedPrograms, AProgramStartsInTheProcessorsOwnDirectoryUntilACdMovesIt) {
  const testing::TempDir dir;
  fs::create_directory(dir / "ENTERED");  // where the runner started the processor
  fs::create_directory(dir / "NAMED");    // what the current directory's path names by now
  fs::create_directory(dir / "OTHER");
  platform::Drives drives = testing::drive_d_at(dir.path());
  ASSERT_EQ(drives.change_directory("D:\\NAMED"), 0);
  run_in(dir / "ENTERED", drives, "touch MARK\n");
  EXPECT_TRUE(fs::exists(dir / "ENTERED" / "MARK"));
  EXPECT_FALSE(fs::exists(dir / "NAMED" / "MARK"));
  run_in(dir / "ENTERED", drives, "cd \\\\OTHER\ntouch MOVED\n");
  EXPECT_TRUE(fs::exists(dir / "OTHER" / "MOVED")) << "after a cd the program starts where it leads";
}

}  // namespace
}  // namespace tarsel::command
