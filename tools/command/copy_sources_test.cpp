// The command processor's copy of a file from a hostile disc, run as an
// ordinary user: a link at the archive's name (to a private file of the
// user's) or a FIFO is not copied, a copy gets the source's permission
// bits (less the umask) and never wider ones, and no more bytes than the
// source held when the copy began.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/unprivileged.h"
#include "tests/support/command_output.h"

namespace tarsel::command {
namespace {

namespace fs = std::filesystem;

class CopySourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::running_as_root() && !testing::setpriv_available()) GTEST_SKIP() << "setpriv is missing";
    fs::create_directories(disc());
    fs::create_directories(home());
    fs::create_directories(out());
    testing::write_file(home() / "id_rsa", "private key\n");
    fs::permissions(home() / "id_rsa", fs::perms(0600));
  }
  fs::path disc() const { return dir / "DISC"; }
  fs::path home() const { return dir / "HOME"; }
  fs::path out() const { return dir / "OUT"; }

  // Runs "tarsel-command /c LINE" as the program's user under umask 022,
  // with D: on the disc, E: on the output directory and `extra` variables.
  std::string run(const std::string& line, const std::string& extra = "") {
    testing::hand_to_program_user(dir.path());
    const std::string command = "cd " + testing::shell_quoted(dir.path().string()) + " && umask 022 && " +
                                testing::as_program_user() + "env TARSEL_DRIVE_D=" +
                                testing::shell_quoted(disc().string()) +
                                " TARSEL_DRIVE_E=" + testing::shell_quoted(out().string()) + " " + extra + " " +
                                testing::shell_quoted(testing::built_program("tools/command/tarsel-command").string()) +
                                " /c " + testing::shell_quoted(line) + " 2>&1";
    return testing::command_output(command);
  }
  mode_t mode_of(const fs::path& p) const {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  testing::TempDir dir;
};

TEST_F(CopySourcesTest, ALinkOrAFifoAtTheArchivesNameIsNotCopied) {
  fs::create_symlink("../HOME/id_rsa", disc() / "LINKED.ZIP");
  fs::create_symlink("/proc/self/cwd/HOME/id_rsa", disc() / "SELF.ZIP");
  ASSERT_EQ(::mkfifo((disc() / "PIPE.ZIP").c_str(), 0644), 0);
  for (const char* name : {"LINKED.ZIP", "SELF.ZIP", "PIPE.ZIP"}) {
    const std::string output = run(std::string("copy D:\\") + name + " E:\\" + name);
    EXPECT_NE(output.find("File not found"), std::string::npos) << name << ": " << output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(out() / name))) << name;
  }
}

TEST_F(CopySourcesTest, ACopyHasTheSourcesPermissionBitsAndNeverWiderOnes) {
  struct Case {
    const char* name;
    mode_t source;
    mode_t target_before;  // 0: no target yet
    mode_t copy;
  };
  constexpr Case kCases[] = {
      {"PRIVATE.ZIP", 0600, 0, 0600},
      {"SHARED.ZIP", 0666, 0, 0644},       // less the umask
      {"GROUP.ZIP", 0640, 0, 0640},
      {"REPLACED.ZIP", 0600, 0644, 0600},  // an older, wider target gives no wider copy
      {"NARROW.ZIP", 0644, 0600, 0600},
  };
  for (const Case& c : kCases) {
    testing::write_file(disc() / c.name, "archive bytes");
    fs::permissions(disc() / c.name, fs::perms(c.source));
    if (c.target_before) {
      testing::write_file(out() / c.name, "older");
      fs::permissions(out() / c.name, fs::perms(c.target_before));
    }
    const std::string output = run(std::string("copy D:\\") + c.name + " E:\\" + c.name);
    EXPECT_NE(output.find("1 file(s) copied"), std::string::npos) << c.name << ": " << output;
    EXPECT_EQ(testing::read_file(out() / c.name), "archive bytes") << c.name;
    EXPECT_EQ(mode_of(out() / c.name), c.copy) << c.name;
  }
}

// A file of /proc has the size 0 however much it gives when read (some
// give endlessly): the copy takes what the source's size said at the start.
TEST_F(CopySourcesTest, NoMoreBytesAreCopiedThanTheSourceHeldWhenTheCopyBegan) {
  const std::string output = run("copy F:\\status E:\\STATUS.ZIP", "TARSEL_DRIVE_F=/proc/self");
  EXPECT_NE(output.find("1 file(s) copied"), std::string::npos) << output;
  EXPECT_EQ(fs::file_size(out() / "STATUS.ZIP"), 0u);
}

}  // namespace
}  // namespace tarsel::command
