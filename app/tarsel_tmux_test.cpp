// The real binary in a real terminal: tmux runs tarsel from a catalogue
// directory; the test types keys, reads the pane back, and checks that the
// terminal settings are the same after the program as before it. Skipped
// when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

fs::path tarsel_binary() {
  const char* dir = std::getenv("TARSEL_BINARY_DIR");
  return fs::path(dir ? dir : TARSEL_BINARY_DIR) / "app" / "tarsel";
}

// Quotes a word for /bin/sh.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// One tmux server of the test's own, on its own socket.
class TmuxSession {
 public:
  TmuxSession() : socket_("tarsel-test-" + std::to_string(::getpid())) {}
  ~TmuxSession() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }

  void start(const fs::path& dir, const std::string& shell_command) {
    std::system(
        (tmux() + " new-session -d -x 80 -y 25 -c " + quoted(dir.string()) + " " + quoted(shell_command))
            .c_str());
  }
  void keys(const std::string& tmux_keys) { std::system((tmux() + " send-keys " + tmux_keys).c_str()); }
  void literal(const std::string& text) { std::system((tmux() + " send-keys -l " + quoted(text)).c_str()); }
  std::string pane() { return output_of(tmux() + " capture-pane -p"); }
  // Waits up to five seconds for `text` to show in the pane.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
};

TEST(TarselCommandLineTest, HelpAndVersionAnswerWithoutStarting) {
  const std::string bin = quoted(tarsel_binary().string());
  EXPECT_NE(output_of(bin + " --help </dev/null").find("Usage: tarsel [/M]"), std::string::npos);
  EXPECT_EQ(output_of(bin + " --version </dev/null"), "tarsel 0.1.0\n");
  EXPECT_NE(output_of(bin + " </dev/null 2>&1").find("must be a terminal"), std::string::npos);
}

TEST(TarselTmuxTest, LooksAProductUpStepsThroughRecordsAndExits) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  const fs::path cat = dir.path() / "CAT";
  fs::create_directories(cat);
  testing::write_small_catalogue(cat,
                                 {{.name = "Zeta Writer", .vendor = "Valley Soft", .catname = "ZETA"},
                                  {.name = "Abcde Chess", .vendor = "Harbor Data", .catname = "ABCCHESS"},
                                  {.name = "Beta Planner", .vendor = "Cedar Inc."}});
  fs::create_symlink(tarsel_binary(), cat / "tarsel");

  TmuxSession tmux;
  tmux.start(cat,
             "stty -g > before.txt; ./tarsel; echo TARSEL-EXIT=$? > exit.txt; stty -g > after.txt; "
             "echo TARSEL-DONE; sleep 30");
  ASSERT_TRUE(tmux.wait_for("Enter selection: R")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Tarsel Utility Directory"), std::string::npos);

  tmux.literal("1");
  ASSERT_TRUE(tmux.wait_for("Enter first few letters of the program's name:")) << tmux.pane();
  tmux.literal("abc");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("Name Abcde Chess")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Filename ABCCHESS.zip"), std::string::npos);
  EXPECT_NE(tmux.pane().find("N,PgDn,CR-Next"), std::string::npos);

  tmux.keys("PgDn");
  ASSERT_TRUE(tmux.wait_for("Name Beta Planner")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Product not on disc"), std::string::npos);
  tmux.literal("n");
  ASSERT_TRUE(tmux.wait_for("Name Zeta Writer")) << tmux.pane();
  tmux.literal("n");
  ASSERT_TRUE(tmux.wait_for("Last matching entry. Strike any key to continue...")) << tmux.pane();
  tmux.literal(" ");
  tmux.keys("Up");
  ASSERT_TRUE(tmux.wait_for("Name Beta Planner")) << tmux.pane();

  tmux.literal("x");
  ASSERT_TRUE(tmux.wait_for("Enter selection: R")) << tmux.pane();
  tmux.literal("r");
  ASSERT_TRUE(tmux.wait_for("TARSEL-DONE")) << tmux.pane();
  EXPECT_EQ(testing::read_file(cat / "exit.txt"), "TARSEL-EXIT=0\n");
  EXPECT_EQ(testing::read_file(cat / "after.txt"), testing::read_file(cat / "before.txt"));
  EXPECT_EQ(tmux.pane().find("Tarsel Utility Directory"), std::string::npos);  // the main screen is back
  EXPECT_TRUE(fs::exists(cat / "NAME.NTX"));
}

}  // namespace
}  // namespace tarsel::app
