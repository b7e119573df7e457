/*
 * Runs CUSTHELP on a headless terminal and reads back the characters and colours it leaves on the
 * screen. The fixture writes and opens a small catalogue, from which the title and colour settings
 * are read. A key has to be queued before each call, since the screen returns only after reading
 * one. The tests cover the layout, the rounding of the title column and which key ends the wait.
 */
#include "screens/custhelp.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screens {
namespace {

constexpr std::uint8_t kNormAttr = 0x17, kHiAttr = 0x1E;

// The first and last non-blank columns inside the frame on `row`.
std::pair<int, int> inside_extent(const testing::ScreenView& screen, int row) {
  // Columns 0 and 79 belong to the frame. A blank row gives {78, 78}, so a caller needs a row that
  // holds text.
  int first = 1, last = 78;
  while (first < last && screen.ch(row, first) == ' ') ++first;
  while (last > first && screen.ch(row, last) == ' ') --last;
  return {first, last};
}

class CusthelpTest : public ::testing::Test {
 protected:
  CusthelpTest() {
    testing::write_small_catalogue(dir.path(), {});
    testing::open_catalogue(*ctx);
  }
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }

  // Declared before ctx, whose initializer reads its path; the context is also destroyed first.
  testing::TempDir dir;
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
};

TEST_F(CusthelpTest, DrawsBannerFrameTitleMakerLinesAndParagraphs) {
  keys().type(" ");
  CUSTHELP(*ctx);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.matches_golden("custhelp.txt"));

  EXPECT_TRUE(screen.text_at(0, 25, "═ Tarsel Utility Directory ═")) << "26 characters from column 26";
  // The title and its two blanks fill columns 26 to 51, so these are its first and last cells.
  for (int col : {26, 51}) EXPECT_TRUE(screen.attr_is(0, col, kHiAttr)) << col;
  EXPECT_TRUE(screen.attr_is(0, 25, kNormAttr)) << "the frame in NORM";
  for (int row = 1; row <= 5; ++row) {
    const auto [first, last] = inside_extent(screen, row);
    // The width is measured on screen: the 38 characters of the banner must start at (80 - 38) / 2
    // = 21.
    EXPECT_EQ(first, (80 - (last - first + 1)) / 2) << "row " << row << " centred: " << screen.row(row);
    EXPECT_TRUE(screen.attr_is(row, first, row == 1 ? kHiAttr : kNormAttr)) << row;
  }
  EXPECT_TRUE(screen.text_at(1, inside_extent(screen, 1).first, "*** ")) << "the banner";
  const std::string empty_row = "║" + std::string(78, ' ') + "║";
  EXPECT_TRUE(screen.row_reads(6, empty_row)) << "the empty text on row 6";
  // The first and last rows of each paragraph, so a line lost or added in either shows up here.
  for (int row : {7, 12, 14, 18}) EXPECT_NE(screen.ch(row, 2), ' ') << "paragraph row " << row;
  for (int row : {13, 19}) EXPECT_TRUE(screen.row_reads(row, empty_row)) << row;
  EXPECT_TRUE(screen.text_at(23, 15, "Press any key to continue..."));
  EXPECT_TRUE(screen.attr_is(23, 15, kHiAttr));
  EXPECT_EQ(ctx->console.colors().standard, kNormAttr) << "left in NORM";
}

// The odd lengths settle where the rounding happens: for 25 characters, halving 29 down to 14
// would give column 26, while 40 - 14.5 rounded down gives 25.
TEST_F(CusthelpTest, TitleStartsHalfItsWidthLeftOfColumn40WithTheFractionDropped) {
  struct Case {
    const char* title;
    int column;  // where the blank before the title stands
  } const kCases[] = {
      {"Tarsel Utility Directory", 26},   // 24 characters: 40 - 14
      {"Tarsel Utility Directory2", 25},  // 25: 40 - 14.5 = 25.5
      {"Tarsel Utility Director", 26},    // 23: 40 - 13.5 = 26.5
      {"X", 37},                          // 1: 40 - 2.5 = 37.5
  };
  for (const Case& c : kCases) {
    ctx->db.memory().set("TITLE", tables::Value::text(c.title));
    keys().type(" ");
    CUSTHELP(*ctx);
    testing::ScreenView screen(*ctx);
    EXPECT_TRUE(screen.text_at(0, c.column, std::string(" ") + c.title + " "))
        << c.title << ": " << screen.row(0);
    EXPECT_TRUE(screen.attr_is(0, c.column, kHiAttr)) << c.title;
    // The cell just left of the title's blank must still be frame, which shows that the title
    // begins no earlier.
    EXPECT_TRUE(screen.attr_is(0, c.column - 1, kNormAttr)) << c.title;
  }
}

TEST_F(CusthelpTest, AnyKeyEndsTheScreen) {
  const platform::KeyStroke kKeys[] = {
      {'x', 0}, {27, platform::scan::kEsc}, {0, platform::scan::kF1}, {13, platform::scan::kEnter}};
  for (const platform::KeyStroke key : kKeys) {
    keys().press(key);
    CUSTHELP(*ctx);
    // Nothing left over means that each call took exactly its one key, so the next pass starts
    // with an empty queue.
    EXPECT_EQ(keys().keys_left(), 0u);
  }
}

TEST_F(CusthelpTest, AKeyTypedEarlierEndsItAtOnce) {
  // This key waits in the console's own buffer, which is read before the terminal where the z is
  // queued.
  ctx->console.keyboard().put("q");
  keys().type("z");
  CUSTHELP(*ctx);
  EXPECT_EQ(ctx->console.keyboard().last_key(), 'q');
  EXPECT_EQ(keys().keys_left(), 1u) << "the terminal's key is still to come";
}

}  // namespace
}  // namespace tarsel::screens
