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

#include "tests/support/temp_dir.h"

namespace tarsel::screen {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::filesystem::path demo_path() {
  return std::filesystem::path(TARSEL_BINARY_DIR) / "tools" / "screen_demo" / "tarsel-screen-demo";
}

class TmuxPane {
 public:
  // Each pane has a tmux server and a folder of its own, so that a pane made
  // right after another never meets the server or the files of the one
  // before it while those are still going away.
  TmuxPane(const testing::TempDir& dir, int cols, int rows)
      : socket_("tarsel-screen-test-" + std::to_string(getpid()) + "-" + std::to_string(next_number())),
        dir_(dir.path() / socket_) {
    std::filesystem::create_directories(dir_);
    const std::string inner = "echo $$ > " + (dir_ / "pid").string() +
                              "; TARSEL_DEMO_CHILD_STTY=" + (dir_ / "child_stty").string() + " exec " +
                              demo_path().string();
    const std::string script =
        "sh -c " + quoted(inner) + "; stty -a > " + (dir_ / "stty").string() + "; echo DEMO-DONE; sleep 60";
    tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s demo " +
         quoted(script));
  }
  ~TmuxPane() { tmux("kill-server"); }
  static int next_number() {
    static int number = 0;
    return ++number;
  }

  std::string tmux(const std::string& args) const {
    return run("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  std::string pane() const { return tmux("capture-pane -p -t demo"); }
  std::string format(const std::string& f) const { return tmux("display -p -t demo " + quoted(f)); }
  void keys(const std::string& k) const { tmux("send-keys -t demo " + k); }
  // Waits up to five seconds for the pane to show `text`.
  bool shows(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  pid_t demo_pid() const {
    std::string pid = testing::read_file(dir_ / "pid");
    return static_cast<pid_t>(std::stol(pid));
  }
  std::string stty() const { return testing::read_file(dir_ / "stty"); }
  std::string child_stty() const { return testing::read_file(dir_ / "child_stty"); }

 private:
  std::string socket_;
  std::filesystem::path dir_;
};

bool have_tmux() { return !run("command -v tmux").empty(); }

class ScreenTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(demo_path())) GTEST_SKIP() << "the screen demo is not built";
  }
  void expect_terminal_given_back(const TmuxPane& pane) {
    ASSERT_TRUE(pane.shows("DEMO-DONE"));
    EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1\n") << "normal screen, cursor shown";
    const std::string stty = pane.stty();
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
  }
  testing::TempDir dir;
};

TEST_F(ScreenTmuxTest, DrawsReadsAFieldAndGivesTheTerminalBackAtTheEnd) {
  TmuxPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  const std::string first = pane.pane();
  EXPECT_NE(first.find("╔═══"), std::string::npos);
  EXPECT_NE(first.find("║                               Screen demo ä ▒"), std::string::npos)
      << "the title is centred and code page 437 shows as Unicode\n"
      << first;
  EXPECT_NE(first.find("╠══"), std::string::npos);
  EXPECT_EQ(pane.format("#{alternate_on}"), "1\n");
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
    TmuxPane pane(dir, 80, 25);
    ASSERT_TRUE(pane.shows("Name:"));
    ::kill(pane.demo_pid(), sig);
    expect_terminal_given_back(pane);
  }
}

TEST_F(ScreenTmuxTest, ContinuingAfterAStopRedrawsTheWholeScreen) {
  TmuxPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  const pid_t pid = pane.demo_pid();
  ::kill(pid, SIGSTOP);
  // Something else writes to the terminal while the program is stopped.
  const std::string tty = pane.format("#{pane_tty}");
  testing::write_file(tty.substr(0, tty.size() - 1), "\x1b[2J\x1b[HGARBAGE");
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
  TmuxPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  const std::string tty = pane.format("#{pane_tty}");
  testing::write_file(tty.substr(0, tty.size() - 1), "\x1b[2J\x1b[HGARBAGE");
  ASSERT_TRUE(pane.shows("GARBAGE"));
  ::kill(pane.demo_pid(), SIGTSTP);
  ::kill(pane.demo_pid(), SIGCONT);
  ASSERT_TRUE(pane.shows("Name:"));
  for (int i = 0; i < 100 && pane.pane().find("GARBAGE") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(pane.pane().find("GARBAGE"), std::string::npos) << "the screen was drawn again";
  pane.keys("y Enter");
  EXPECT_TRUE(pane.shows("You typed: Y")) << pane.pane();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1\n");
  pane.keys("Escape Escape");
  expect_terminal_given_back(pane);
}

TEST_F(ScreenTmuxTest, ChildProcessGetsTheNormalTerminalAndTheScreenComesBack) {
  TmuxPane pane(dir, 80, 25);
  ASSERT_TRUE(pane.shows("Name:"));
  pane.keys("Enter Enter");  // leave the field, pass "Press a key"
  ASSERT_TRUE(pane.shows("Press Esc"));
  pane.keys("F2");
  ASSERT_TRUE(pane.shows("Key code -1")) << pane.pane();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1\n");
  const std::string child = pane.child_stty();
  EXPECT_NE(child.find(" icanon"), std::string::npos) << "the child ran in cooked mode: " << child;
  EXPECT_EQ(child.find("-icanon"), std::string::npos) << child;
  pane.keys("Escape");
  expect_terminal_given_back(pane);
  EXPECT_NE(pane.pane().find("CHILD-RAN"), std::string::npos) << "the child wrote to the normal screen";
}

TEST_F(ScreenTmuxTest, SmallTerminalAsksToBeEnlargedUntilItIs) {
  TmuxPane pane(dir, 60, 20);
  ASSERT_TRUE(pane.shows("Please enlarge the terminal to 80 x 25 (now 60 x 20)")) << pane.pane();
  pane.tmux("resize-window -t demo -x 100 -y 30");
  ASSERT_TRUE(pane.shows("Name:")) << pane.pane();
  const std::string shown = pane.pane();
  EXPECT_EQ(shown.rfind("╔", 0), 0u) << "the screen stands at the top left";
  EXPECT_EQ(shown.find("Please enlarge"), std::string::npos);
  pane.keys("Escape");
  expect_terminal_given_back(pane);
}

}  // namespace
}  // namespace tarsel::screen
