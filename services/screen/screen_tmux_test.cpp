// End to end on a real terminal: the screen demo program runs in a tmux
// pane of 80x25; the test types keys, reads the pane back, and checks that
// the terminal is given back (normal screen, cursor shown, cooked mode) on
// every way the program can end. Skipped when tmux or the demo is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace tarsel::screen {
namespace {

std::filesystem::path demo_path() { return testing::built_program("tools/screen_demo/tarsel-screen-demo"); }

// A folder of its own for each pane, so that a pane never reads the files of
// the one before it.
std::filesystem::path pane_folder(const testing::TempDir& dir) {
  static int count = 0;
  std::filesystem::path folder = dir.path() / ("pane" + std::to_string(++count));
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs the demo, keeping its process id, the terminal modes its child saw,
// and the terminal modes after it ended.
std::string demo_command(const std::filesystem::path& folder) {
  const std::string inner = "echo $$ > " + (folder / "pid").string() +
                            "; TARSEL_DEMO_CHILD_STTY=" + (folder / "child_stty").string() + " exec " +
                            demo_path().string();
  return "sh -c " + testing::shell_quoted(inner) + "; stty -a > " + (folder / "stty").string();
}

// The screen demo in a tmux pane, with the files it leaves.
class DemoPane : public testing::TmuxPane {
 public:
  DemoPane(const testing::TempDir& dir, int cols, int rows) : DemoPane(pane_folder(dir), cols, rows) {}

  pid_t demo_pid() const { return static_cast<pid_t>(std::stol(testing::read_file(folder_ / "pid"))); }
  std::string stty() const { return testing::read_file(folder_ / "stty"); }
  std::string child_stty() const { return testing::read_file(folder_ / "child_stty"); }

 private:
  DemoPane(std::filesystem::path folder, int cols, int rows)
      : TmuxPane(folder, demo_command(folder), cols, rows), folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

class ScreenTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(demo_path())) GTEST_SKIP() << "the screen demo is not built";
  }
  void expect_terminal_given_back(const DemoPane& pane) {
    ASSERT_TRUE(pane.ended());
    EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1") << "normal screen, cursor shown";
    const std::string stty = pane.stty();
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
  }
  testing::TempDir dir;
};

TEST_F(ScreenTmuxTest, DrawsReadsAFieldAndGivesTheTerminalBackAtTheEnd) {
  DemoPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  const std::string first = pane.pane();
  EXPECT_NE(first.find("╔═══"), std::string::npos);
  EXPECT_NE(first.find("║                               Screen demo ä ▒"), std::string::npos)
      << "the title is centred and code page 437 shows as Unicode\n"
      << first;
  EXPECT_NE(first.find("╠══"), std::string::npos);
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.keys("abc Enter");
  ASSERT_TRUE(pane.shows("You typed: ABC       |")) << pane.pane();
  pane.keys("F5");
  EXPECT_TRUE(pane.shows("Key code -4")) << pane.pane();
  pane.keys("Home");
  EXPECT_TRUE(pane.shows("Key code 1 ")) << pane.pane();
  pane.keys("C-PageDown");
  EXPECT_TRUE(pane.shows("Key code 30")) << pane.pane();
  pane.keys("Escape");
  expect_terminal_given_back(pane);
}

TEST_F(ScreenTmuxTest, SignalsGiveTheTerminalBack) {
  const int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGSEGV};
  for (int sig : kSignals) {
    SCOPED_TRACE(sig);
    DemoPane pane(dir, 80, 25);
    ASSERT_TRUE(pane.shows("Name:"));
    ::kill(pane.demo_pid(), sig);
    expect_terminal_given_back(pane);
  }
}

TEST_F(ScreenTmuxTest, ContinuingAfterAStopRedrawsTheWholeScreen) {
  DemoPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  const pid_t pid = pane.demo_pid();
  ::kill(pid, SIGSTOP);
  // Something else writes to the terminal while the program is stopped.
  const std::string tty = pane.format("#{pane_tty}");
  testing::write_file(tty, "\x1b[2J\x1b[HGARBAGE");
  ASSERT_TRUE(pane.shows("GARBAGE"));
  ::kill(pid, SIGCONT);
  ASSERT_TRUE(pane.shows("Name:"));
  EXPECT_EQ(pane.pane().find("GARBAGE"), std::string::npos);
  pane.keys("x Enter");
  EXPECT_TRUE(pane.shows("You typed: X")) << pane.pane();
  pane.keys("Escape Escape");
  expect_terminal_given_back(pane);
}

// In a tmux pane the program's process group has no parent shell with job
// control, so the kernel does not stop it; the terminal is handed back and
// taken again at once, and the program goes on as before.
TEST_F(ScreenTmuxTest, TerminalStopSignalLeavesTheProgramWorking) {
  DemoPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  const std::string tty = pane.format("#{pane_tty}");
  testing::write_file(tty, "\x1b[2J\x1b[HGARBAGE");
  ASSERT_TRUE(pane.shows("GARBAGE"));
  ::kill(pane.demo_pid(), SIGTSTP);
  ::kill(pane.demo_pid(), SIGCONT);
  ASSERT_TRUE(pane.shows("Name:"));
  for (int i = 0; i < 100 && pane.pane().find("GARBAGE") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(pane.pane().find("GARBAGE"), std::string::npos) << "the screen was drawn again";
  pane.keys("y Enter");
  EXPECT_TRUE(pane.shows("You typed: Y")) << pane.pane();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.keys("Escape Escape");
  expect_terminal_given_back(pane);
}

TEST_F(ScreenTmuxTest, ChildProcessRunsOnTheProgramsScreenInCookedModeAndTheScreenComesBack) {
  DemoPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  pane.keys("Enter Enter");  // leave the field, pass "Press a key"
  ASSERT_TRUE(pane.shows("Press Esc"));
  pane.keys("F2");
  ASSERT_TRUE(pane.shows("Key code -1")) << pane.pane();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  const std::string child = pane.child_stty();
  EXPECT_NE(child.find(" icanon"), std::string::npos) << "the child ran in cooked mode: " << child;
  EXPECT_EQ(child.find("-icanon"), std::string::npos) << child;
  EXPECT_EQ(pane.pane().find("CHILD-RAN"), std::string::npos) << "the screen was drawn again over it";

  // A failing child's message stands over the program's screen until a key.
  pane.keys("F3");
  ASSERT_TRUE(pane.shows("CHILD-FAILED")) << pane.pane();
  EXPECT_TRUE(pane.shows("Press any key.")) << "the wait says so below the message\n" << pane.pane();
  EXPECT_NE(pane.pane().find("You typed: "), std::string::npos) << "the program's screen stays shown";
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(pane.pane().find("CHILD-FAILED"), std::string::npos) << "kept until a key is pressed";
  pane.keys("x");
  ASSERT_TRUE(pane.shows("Key code -2")) << pane.pane();
  EXPECT_EQ(pane.pane().find("CHILD-FAILED"), std::string::npos) << pane.pane();
  pane.keys("Escape");
  expect_terminal_given_back(pane);
  EXPECT_EQ(pane.pane().find("CHILD-"), std::string::npos) << "nothing of the children on the normal screen";
}

TEST_F(ScreenTmuxTest, SmallTerminalAsksToBeEnlargedUntilItIs) {
  DemoPane pane(dir, 60, 20);
  ASSERT_TRUE(pane.shows("Please enlarge the terminal to 80 x 25 (now 60 x 20)")) << pane.pane();
  EXPECT_EQ(pane.row(1), "Ctrl+C ends the program.") << pane.pane();
  pane.keys("q w Enter");  // typed unseen: dropped
  pane.resize(100, 30);
  ASSERT_TRUE(pane.shows("Name:")) << pane.pane();
  EXPECT_EQ(pane.pane().find("You typed"), std::string::npos) << pane.pane();
  EXPECT_EQ(pane.pane().find("Name: QW"), std::string::npos) << pane.pane();
  const std::string shown = pane.pane();
  EXPECT_EQ(shown.rfind("╔", 0), 0u) << "the screen stands at the top left";
  EXPECT_EQ(shown.find("Please enlarge"), std::string::npos);
  pane.keys("Escape");
  expect_terminal_given_back(pane);
}

}  // namespace
}  // namespace tarsel::screen
