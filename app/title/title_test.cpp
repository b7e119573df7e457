/*
 * Checks the title frame and the centred texts by drawing on a test context's console and reading
 * the cells back through a ScreenView. The fixture gives each test a fresh context, so nothing
 * drawn by one test shows in the next. The column arithmetic is also tested alone, without a
 * screen.
 */
#include <gtest/gtest.h>

#include "app/title/center.h"
#include "app/title/titlebox.h"
#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::title {
namespace {

class TitleTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Built from the path of `dir`, so it must be declared after it; members are destroyed in
  // reverse, so the context goes before the directory.
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
};

TEST_F(TitleTest, TitleboxClosesTheTitleAreaOfTheFullScreenFrame) {
  ctx->console.frame(0, 0, 24, 79, true);
  ctx->console.say(1, 10, "title");
  TITLEBOX(*ctx, 2);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(
      0, "╔" + std::string() + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "═";
        return s;
      }() + "╗"));
  EXPECT_TRUE(screen.text_at(1, 10, "title")) << "the inside is not filled";
  // With 2 title lines the box ends on row 2 + 1 = 3, where its corners turn the outer frame's
  // sides into T pieces.
  EXPECT_EQ(screen.ch(3, 0), 204);
  EXPECT_EQ(screen.ch(3, 79), 185);
  EXPECT_EQ(screen.ch(3, 40), 205);
  EXPECT_EQ(screen.ch(2, 0), 186);
  EXPECT_EQ(screen.ch(4, 0), 186) << "the outer frame goes on below";
  EXPECT_EQ(screen.ch(24, 0), 200);
}

TEST_F(TitleTest, MenuHeadOverTheFullScreenFrame) {
  ctx->console.frame(0, 0, 24, 79, true);
  TITLEBOX(*ctx, 2);
  CENTER(*ctx, 1, "Software Catalogue");
  CENTER(*ctx, 2, "Main Menu");
  EXPECT_TRUE(testing::ScreenView(*ctx).matches_golden("title_menu_head.txt"));
}

TEST_F(TitleTest, TitleboxDrawsInTheCurrentColour) {
  ctx->console.set_color("+gr/b");
  TITLEBOX(*ctx, 1);
  // Bright yellow on blue is 0x1E: background 1 in the high half, foreground 14 in the low. One
  // title line puts the bottom left corner on row 2.
  EXPECT_TRUE(testing::ScreenView(*ctx).attr_is(2, 0, 0x1E));
}

TEST_F(TitleTest, CenterStartsAtHalfTheRemainingWidthRoundedDown) {
  struct Case {
    int length;
    int column;
  };
  const Case kCases[] = {{39, 20}, {40, 20}, {1, 39}, {80, 0}, {79, 0}};
  for (const Case& c : kCases) {
    // Without this the 40 characters of the case before would still stand around the single one at
    // column 39.
    ctx->console.clear();
    EXPECT_EQ(CENTER(*ctx, 5, std::string(static_cast<std::size_t>(c.length), 'x')), 0);
    testing::ScreenView screen(*ctx);
    EXPECT_EQ(screen.row_trimmed(5), std::string(static_cast<std::size_t>(c.column), ' ') +
                                         std::string(static_cast<std::size_t>(c.length), 'x'))
        << c.length;
    EXPECT_EQ(ctx->console.row(), 5);
    // For 80 characters this expects column 80, one past the last, with the cursor still on row 5.
    EXPECT_EQ(ctx->console.col(), c.column + c.length) << "the cursor stays after the text";
  }
}

TEST(CentredColumn, TruncatesTheWholeExpression) {
  struct Case {
    int length, centre, column;
  };
  // 39 - 41 / 2 is 18.5: column 18, not 39 - 20.
  const Case kCases[] = {{41, 39, 18}, {43, 40, 18}, {40, 39, 19}, {39, 40, 20}, {90, 40, 0}};
  // The last case, 40 - 90 / 2.0, gives -5 and is held at column 0.
  for (const Case& c : kCases) EXPECT_EQ(centred_column(c.length, c.centre), c.column) << c.length;
}

TEST_F(TitleTest, CenterOfAnEmptyTextOnlyMovesTheCursor) {
  ctx->console.say(7, 0, "kept");
  CENTER(*ctx, 7, "");
  EXPECT_TRUE(testing::ScreenView(*ctx).row_reads(7, "kept"));
  EXPECT_EQ(ctx->console.row(), 7);
}

}  // namespace
}  // namespace tarsel::title
