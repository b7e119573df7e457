// The real program ended by a signal in a real terminal: after SIGINT,
// SIGTERM, SIGHUP and the crash signals SIGSEGV and SIGABRT the terminal is
// back in the mode it had before (stty -a the same), the alternate screen
// is left and the cursor shown. Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

fs::path binary_dir() { return testing::built_program(""); }

bool wait_for_file(const fs::path& path, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!fs::exists(path) || fs::file_size(path) == 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return true;
}

// The demo disc in `dir`, its catalogue in CAT with the program linked in.
bool write_demo_disc(const testing::TempDir& dir) {
  const std::string demo = (binary_dir() / "tools" / "demo" / "tarsel-demo").string();
  const std::string program = (binary_dir() / "app" / "tarsel").string();
  return std::system((testing::shell_quoted(demo) + " --out " + testing::shell_quoted(dir.path().string()) +
                      " --program " + testing::shell_quoted(program) + " >/dev/null")
                         .c_str()) == 0;
}

struct SignalCase {
  const char* name;
  int signal;
  const char* keys;     // keys typed before the signal: where it finds the program
  const char* showing;  // what the screen shows then
};
constexpr SignalCase kCases[] = {
    {"SIGINT at the main menu", SIGINT, "", "Enter selection:"},
    {"SIGTERM in the reports menu", SIGTERM, "0", "Reports and Conversion Menu"},
    {"SIGHUP at the main menu", SIGHUP, "", "Enter selection:"},
    {"SIGSEGV at the main menu", SIGSEGV, "", "Enter selection:"},
    {"SIGABRT in the about screen", SIGABRT, "H", "Norvane"},
};

class TarselSignalsTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TarselSignalsTest, TerminalIsGivenBackInItsNormalModeAndScreen) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  const SignalCase& c = GetParam();
  testing::TempDir dir;
  ASSERT_TRUE(write_demo_disc(dir));
  const fs::path cat = dir / "CAT";
  // The pane's shell notes the settings, runs the program (the inner shell
  // gives its process number and becomes the program), and notes them again.
  testing::TmuxPane pane(cat,
                         "stty -a > before.txt; sh -c 'echo $$ > pid.txt; exec ./tarsel'; "
                         "echo EXIT=$? > exit.txt; stty -a > after.txt");
  ASSERT_TRUE(pane.shows("Enter selection:", 20000)) << pane.pane();
  if (*c.keys) pane.keys(c.keys);
  ASSERT_TRUE(pane.shows(c.showing)) << pane.pane();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1") << "the program runs on the alternate screen";
  ASSERT_TRUE(wait_for_file(cat / "pid.txt", 2000));
  const pid_t pid = std::stoi(testing::read_file(cat / "pid.txt"));
  ASSERT_EQ(::kill(pid, c.signal), 0);

  ASSERT_TRUE(wait_for_file(cat / "after.txt", 10000)) << pane.pane();
  ASSERT_TRUE(pane.ended()) << pane.pane();
  EXPECT_EQ(testing::read_file(cat / "exit.txt"), "EXIT=" + std::to_string(128 + c.signal) + "\n")
      << "the program ends by the signal";
  const std::string before = testing::read_file(cat / "before.txt");
  EXPECT_NE(before.find(" icanon"), std::string::npos) << before;
  EXPECT_NE(before.find(" echo"), std::string::npos) << before;
  EXPECT_EQ(testing::read_file(cat / "after.txt"), before);
  EXPECT_EQ(pane.format("#{alternate_on}"), "0") << "the alternate screen is left";
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1") << "the cursor is shown";
  EXPECT_TRUE(pane.shows("PANE-DONE")) << pane.pane();
  EXPECT_FALSE(pane.pane().find(c.showing) != std::string::npos)
      << "the program's screen is gone: " << pane.pane();
}

TEST(TarselSmallTerminal, CtrlCWhileAskingToEnlargeEndsTheProgramWithTheTerminalGivenBack) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  ASSERT_TRUE(write_demo_disc(dir));
  const fs::path cat = dir / "CAT";
  testing::TmuxPane pane(cat, "stty -a > before.txt; ./tarsel; echo EXIT=$? > exit.txt; stty -a > after.txt",
                         60, 20);
  ASSERT_TRUE(pane.shows("Please enlarge the terminal", 20000)) << pane.pane();
  pane.keys("q C-c");
  ASSERT_TRUE(wait_for_file(cat / "after.txt", 10000)) << pane.pane();
  ASSERT_TRUE(pane.ended()) << pane.pane();
  EXPECT_EQ(testing::read_file(cat / "exit.txt"), "EXIT=" + std::to_string(128 + SIGINT) + "\n");
  EXPECT_EQ(testing::read_file(cat / "after.txt"), testing::read_file(cat / "before.txt"));
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

INSTANTIATE_TEST_SUITE_P(Signals, TarselSignalsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The type listing leaves its file open as the alternate file. Once the
// listing is written (choice 1 back at the menu) the file is in place,
// whole, with its end byte and no temporary beside it; every ending after
// that, the ones the program handles and a SIGKILL alike, leaves it so.
struct EndingCase {
  const char* name;
  int signal;  // 0: the user leaves the program
};
constexpr EndingCase kEndings[] = {
    {"leaving the program", 0}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGKILL", SIGKILL},
};

int temporaries_of_the_listing(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with(".TYPELIST.TXT.");
  return n;
}

void expect_whole_listing(const fs::path& file) {
  const std::string listing = testing::read_file(file);
  EXPECT_EQ(listing.rfind("          PD/Shareware File Listings for ", 0), 0u) << listing.substr(0, 60);
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.back(), '\x1a') << "finished with its end-of-file byte";
  EXPECT_EQ(listing.find('\x1a'), listing.size() - 1);
}

TEST(TarselEndings, TheTypeListingIsInPlaceOnceWrittenWhateverEndsTheProgram) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  ASSERT_TRUE(write_demo_disc(dir));
  const fs::path cat = dir / "CAT";
  const std::string old_listing = "an older listing\r\n\x1a";
  for (const EndingCase& c : kEndings) {
    SCOPED_TRACE(c.name);
    testing::write_file(cat / "TYPELIST.TXT", old_listing);
    fs::remove(cat / "pid.txt");
    fs::remove(cat / "exit.txt");
    {
      testing::TmuxPane pane(cat, "sh -c 'echo $$ > pid.txt; exec ./tarsel'; echo EXIT=$? > exit.txt");
      ASSERT_TRUE(pane.shows("Enter selection:", 20000)) << pane.pane();
      pane.keys("0");
      ASSERT_TRUE(pane.shows("Reports and Conversion Menu")) << pane.pane();
      pane.keys("1");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (testing::read_file(cat / "TYPELIST.TXT") == old_listing && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(pane.shows("Return (to previous menu)")) << pane.pane();
      ASSERT_TRUE(pane.shows("Enter selection:")) << pane.pane();
      expect_whole_listing(cat / "TYPELIST.TXT");
      EXPECT_EQ(temporaries_of_the_listing(cat), 0) << "in place while the program runs";
      if (c.signal == 0) {
        pane.keys("R");
        ASSERT_TRUE(pane.shows("Enter selection:")) << pane.pane();
        pane.keys("R");
      } else {
        ASSERT_TRUE(wait_for_file(cat / "pid.txt", 2000));
        ASSERT_EQ(::kill(std::stoi(testing::read_file(cat / "pid.txt")), c.signal), 0);
      }
      ASSERT_TRUE(wait_for_file(cat / "exit.txt", 10000)) << pane.pane();
      EXPECT_EQ(testing::read_file(cat / "exit.txt"), "EXIT=" + std::to_string(c.signal ? 128 + c.signal : 0) + "\n");
    }
    expect_whole_listing(cat / "TYPELIST.TXT");
    EXPECT_EQ(temporaries_of_the_listing(cat), 0);
  }
}

}  // namespace
}  // namespace tarsel::app
