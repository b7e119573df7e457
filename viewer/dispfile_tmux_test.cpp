// The viewer on a real terminal: view-demo shows a file with DISPFILE in a
// tmux pane, keys are sent as a user types them and the pane is read back.
// Skipped when tmux is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/built_programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace tarsel::viewer {
namespace {
namespace fs = std::filesystem;

fs::path view_demo_binary() {
  return testing::built_program("tools/view_demo/view-demo");
}

std::string repeated_digits(int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += "0123456789";
  return out;
}

TEST(DispfileTmuxTest, PagesScrollsSidewaysAndEndsWithTheKey) {
  if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  testing::TempDir dir;
  std::string text;
  for (int i = 1; i <= 200; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "Line %04d\r\n", i);
    text += line;
  }
  text += repeated_digits(9) + "\r\n" + "Last line\r\n\x1a";
  dir.write("VIEW.TXT", text);

  testing::TmuxPane pane(dir.path(), "TARSEL_DRIVE_C=" + testing::shell_quoted(dir.path().string()) + " " + testing::shell_quoted(view_demo_binary().string()) +
                                         " view.txt");
  ASSERT_TRUE(pane.row_reads(0, "Line 0001")) << pane.pane();
  ASSERT_TRUE(pane.row_reads(23, "Line 0024")) << pane.pane();
  pane.keys("PageDown");
  ASSERT_TRUE(pane.row_reads(0, "Line 0025")) << pane.pane();
  pane.keys("Down Down Down");
  EXPECT_TRUE(pane.row_reads(0, "Line 0025")) << pane.pane();  // the bar moves, the text stays
  pane.keys("C-NPage");
  ASSERT_TRUE(pane.row_reads(23, "Last line")) << pane.pane();
  EXPECT_TRUE(pane.row_reads(22, repeated_digits(8))) << pane.pane();  // columns 1 to 80
  pane.keys("End");
  EXPECT_TRUE(pane.row_reads(22, "9" + repeated_digits(7) + "012345678")) << pane.pane();  // columns 10 to 89
  pane.keys("C-PPage");
  ASSERT_TRUE(pane.row_reads(0, "Line 0001")) << pane.pane();
  pane.keys("Escape");
  ASSERT_TRUE(pane.ended()) << pane.pane();
  EXPECT_NE(pane.pane().find("view-demo: result 27"), std::string::npos) << pane.pane();
}

}  // namespace
}  // namespace tarsel::viewer
