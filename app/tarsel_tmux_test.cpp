// The real binary in a real terminal: tmux runs tarsel from a catalogue
// directory; the test types keys, reads the pane back, and checks that the
// terminal settings are the same after the program as before it. Skipped
// when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/built_programs.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/command_output.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;

std::string output_of(const std::string& command) { return testing::command_output(command); }

TEST(TarselCommandLineTest, HelpAndVersionAnswerWithoutStarting) {
  const std::string bin = testing::shell_quoted(testing::built_program("app/tarsel").string());
  EXPECT_NE(output_of(bin + " --help </dev/null").find("Usage: tarsel [/M]"), std::string::npos);
  EXPECT_EQ(output_of(bin + " --version </dev/null"), "tarsel 0.1.0\n");
  testing::TempDir catalogue;
  testing::write_small_catalogue(catalogue.path(), {{.name = "Abcde Chess", .catname = "ABCCHESS"}});
  EXPECT_NE(output_of("cd " + testing::shell_quoted(catalogue.path().string()) + " && " + bin + " </dev/null 2>&1")
                .find("must be a terminal"),
            std::string::npos);
}

TEST(TarselTmuxTest, LooksAProductUpStepsThroughRecordsAndExits) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  const fs::path cat = dir.path() / "CAT";
  fs::create_directories(cat);
  testing::write_small_catalogue(cat,
                                 {{.name = "Zeta Writer", .vendor = "Valley Soft", .catname = "ZETA"},
                                  {.name = "Abcde Chess", .vendor = "Harbor Data", .catname = "ABCCHESS"},
                                  {.name = "Beta Planner", .vendor = "Cedar Inc."}});
  fs::create_symlink(testing::built_program("app/tarsel"), cat / "tarsel");

  testing::TmuxPane tmux(cat, "stty -g > before.txt; ./tarsel; echo TARSEL-EXIT=$? > exit.txt; stty -g > after.txt");
  ASSERT_TRUE(tmux.shows("Enter selection: R")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Tarsel Utility Directory"), std::string::npos);

  tmux.literal("1");
  ASSERT_TRUE(tmux.shows("Enter first few letters of the program's name:")) << tmux.pane();
  tmux.literal("abc");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.shows("Name Abcde Chess")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Filename ABCCHESS.zip"), std::string::npos);
  EXPECT_NE(tmux.pane().find("N,PgDn,CR-Next"), std::string::npos);

  tmux.keys("PgDn");
  ASSERT_TRUE(tmux.shows("Name Beta Planner")) << tmux.pane();
  EXPECT_NE(tmux.pane().find("Product not on disc"), std::string::npos);
  tmux.literal("n");
  ASSERT_TRUE(tmux.shows("Name Zeta Writer")) << tmux.pane();
  tmux.literal("n");
  ASSERT_TRUE(tmux.shows("Last matching entry. Strike any key to continue...")) << tmux.pane();
  tmux.literal(" ");
  tmux.keys("Up");
  ASSERT_TRUE(tmux.shows("Name Beta Planner")) << tmux.pane();

  tmux.literal("x");
  ASSERT_TRUE(tmux.shows("Enter selection: R")) << tmux.pane();
  tmux.literal("r");
  ASSERT_TRUE(tmux.shows("PANE-DONE")) << tmux.pane();
  EXPECT_EQ(testing::read_file(cat / "exit.txt"), "TARSEL-EXIT=0\n");
  EXPECT_EQ(testing::read_file(cat / "after.txt"), testing::read_file(cat / "before.txt"));
  EXPECT_EQ(tmux.pane().find("Tarsel Utility Directory"), std::string::npos);  // the main screen is back
  EXPECT_TRUE(fs::exists(cat / "NAME.NTX"));
}

// Started where there is no catalogue: the line that says what to do, at
// once, and the screen is never taken (no alternate screen, no question).
TEST(TarselTmuxTest, StartedWhereThereIsNoCatalogueItSaysWhatToDoWithoutTakingTheScreen) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;  // no catalogue here
  fs::create_symlink(testing::built_program("app/tarsel"), dir / "tarsel");
  const fs::path output = dir / "output.raw";
  // Wide enough for the line on standard error to stand on one row; the
  // program starts once its output is recorded.
  testing::TmuxPane tmux(dir.path(), "until [ -e output.raw ]; do sleep 0.1; done; ./tarsel; echo TARSEL-EXIT=$?",
                         200, 25);
  tmux.record_output(output);
  for (int i = 0; i < 100 && !fs::exists(output); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(output)) testing::write_file(output, "");
  ASSERT_TRUE(tmux.ended()) << tmux.pane();
  // The line names the directory searched and what to do.
  EXPECT_NE(tmux.pane().find("tarsel: TARSEL.DBF not found in " + fs::canonical(dir.path()).string() +
                             ": start Tarsel in the directory that holds TARSEL.DBF"),
            std::string::npos)
      << tmux.pane();
  EXPECT_NE(tmux.pane().find("TARSEL-EXIT=1"), std::string::npos) << tmux.pane();
  EXPECT_EQ(testing::read_file(output).find("\x1b[?1049h"), std::string::npos) << "the screen was taken";
}

// A locale whose character set is not UTF-8: the frame comes through the
// terminal's line-drawing set, and TERM=dumb
// is refused before the screen is touched.
TEST(TarselTmuxTest, AnAsciiLocaleDrawsFramesWithTheLineDrawingSetAndADumbTerminalIsRefused) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  testing::write_small_catalogue(dir.path(), {{.name = "Abcde Chess", .catname = "ABCCHESS"}});
  fs::create_symlink(testing::built_program("app/tarsel"), dir / "tarsel");
  {
    testing::TmuxPane tmux(dir.path(), "LC_ALL=C ./tarsel");
    ASSERT_TRUE(tmux.shows("Enter selection: R")) << tmux.pane();
    // tmux keeps the characters of the line-drawing set as their letters:
    // corner, line, corner; no byte of UTF-8 reaches the terminal.
    EXPECT_EQ(tmux.row(0).rfind("lqqq", 0), 0u) << tmux.pane();
    EXPECT_EQ(tmux.row(0).back(), 'k') << tmux.pane();
    for (unsigned char c : tmux.pane()) ASSERT_LT(c, 0x80) << tmux.pane();
    tmux.literal("r");
    ASSERT_TRUE(tmux.ended()) << tmux.pane();
  }
  testing::TmuxPane tmux(dir.path(), "TERM=dumb ./tarsel; echo TARSEL-EXIT=$?", 200, 25);
  ASSERT_TRUE(tmux.ended()) << tmux.pane();
  EXPECT_NE(tmux.pane().find("tarsel: the terminal (TERM=dumb) cannot place the cursor; start Tarsel in a "
                             "terminal that can, such as xterm or the Linux console"),
            std::string::npos)
      << tmux.pane();
  EXPECT_NE(tmux.pane().find("TARSEL-EXIT=1"), std::string::npos) << tmux.pane();
}

}  // namespace
}  // namespace tarsel::app
