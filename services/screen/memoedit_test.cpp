/*
 * Runs the text window on scripted keys and checks the returned text and the screen it leaves
 * behind. Each script must close with Esc or Ctrl+W, since other keys keep the window open.
 */
#include "services/screen/memoedit.h"

#include <gtest/gtest.h>

#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screen {
namespace {

namespace s = platform::scan;

class MemoeditTest : public ::testing::Test {
 protected:
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  testing::TempDir dir;
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  // Refers into the context, so it must be declared after it.
  Console& console = ctx->console;
};

TEST_F(MemoeditTest, ShowsTheTextWrappedAndScrollsWithoutChangingIt) {
  const std::string text = "one two three four five six seven eight nine";
  keys().press_scan(s::kDown);
  keys().type("xyz\x17");  // typing changes nothing; Ctrl+W ends
  // Columns 5 to 14 give a width of ten, so the lines begin "one two ", "three four", "five six ".
  // One Down puts the second line on top.
  EXPECT_EQ(MEMOEDIT(console, text, 10, 5, 11, 14), text);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(10, 5, "three four"));
  EXPECT_TRUE(screen.text_at(11, 5, "five six  "));
  EXPECT_EQ(console.keyboard().last_key(), 23);
}

TEST_F(MemoeditTest, ScrollingStopsAtBothEnds) {
  keys().press_scan(s::kUp);
  keys().press_scan(s::kPgDn);
  keys().press_scan(s::kPgDn);
  keys().press_scan(s::kPgDn);
  keys().type("\x1b");
  // Four lines in two rows allow a top line of 0 to 2: Up stays at 0, the first PgDn reaches 2 and
  // the others change nothing.
  MEMOEDIT(console, "a\r\nb\r\nc\r\nd", 0, 0, 1, 9);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(0, "c"));
  EXPECT_TRUE(screen.row_reads(1, "d"));
}

TEST_F(MemoeditTest, OneColumnWindowShowsATextWithTabs) {
  keys().type("\x1b");
  EXPECT_EQ(MEMOEDIT(console, "a\tb", 2, 4, 5, 4), "a\tb");
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(2, 4, "a"));
  EXPECT_TRUE(screen.text_at(3, 4, " ")) << "the tab takes a line of its own";
  EXPECT_TRUE(screen.text_at(4, 4, "b"));
}

TEST_F(MemoeditTest, EmptyTextOpensAnEmptyWindow) {
  // Text already on the screen shows that the window blanks its rows even when there are no lines
  // to draw.
  console.say(3, 3, "behind");
  keys().type("\x1b");
  EXPECT_EQ(MEMOEDIT(console, "", 3, 3, 4, 12), "");
  EXPECT_TRUE(testing::ScreenView(*ctx).row_reads(3, ""));
}

}  // namespace
}  // namespace tarsel::screen
