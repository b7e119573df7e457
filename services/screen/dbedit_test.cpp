/*
 * Runs the browse on a headless terminal and then reads back the screen, the table's position and
 * the last key. The keys are queued before browse() is called, because it returns only when one of
 * them ends the browse. For that reason each script closes with Enter or Esc.
 */
#include "services/screen/dbedit.h"

#include <gtest/gtest.h>

#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screen {
namespace {

namespace s = platform::scan;

// The fixture catalogue in natural order, browsed in a window of five rows
// (a heading, its rule and three records).
class DbeditTest : public ::testing::Test {
 protected:
  DbeditTest() {
    testing::copy_fixture_catalogue(dir.path());
    ctx->db.use("C:\\TARSEL");
  }
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  // Moves the shared table to the record and back again, so the position a test checks is not
  // disturbed. Trailing blanks are cut so that only the name itself is compared.
  std::string name_of(std::uint32_t recno) {
    const std::uint32_t here = ctx->db.recno();
    ctx->db.go_to(recno);
    std::string name = ctx->db.field("NAME").as_text();
    ctx->db.go_to(here);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  // Rows 1 to 5 put the headings on row 1, the rule on row 2 and the records on rows 3 to 5.
  void browse() {
    DBEDIT(ctx->console, ctx->db, 1, 0, 5, 79, {"name", "filesize"}, {"Product Name", "Size"});
  }

  testing::TempDir dir;
  // Declared after dir, whose path it needs; members are destroyed in reverse order, so the
  // context goes before its directory.
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
};

TEST_F(DbeditTest, ShowsHeadingsRuleAndOneRowPerRecord) {
  keys().type("\x1b");
  browse();
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(1, 0, "Product Name"));
  EXPECT_EQ(screen.ch(2, 0), 196);
  EXPECT_TRUE(screen.text_at(3, 0, name_of(1)));
  EXPECT_TRUE(screen.text_at(5, 0, name_of(3)));
  EXPECT_TRUE(screen.inverse(3, 0)) << "the highlighted cell";
  EXPECT_TRUE(screen.attr_is(4, 0, 0x07));
  EXPECT_EQ(ctx->console.keyboard().last_key(), 27);
}

TEST_F(DbeditTest, TheTableStaysOnTheHighlightedRecord) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> scans;
    std::uint32_t recno;
  };
  // Every case starts on record 1 and the window holds three records, so PgDn lands on 1 + 3 = 4.
  const Case kCases[] = {
      {"Down twice", {s::kDown, s::kDown}, 3},
      {"Down past the window scrolls", {s::kDown, s::kDown, s::kDown, s::kDown}, 5},
      {"Up at the first record stays", {s::kUp}, 1},
      {"PgDn moves a page", {s::kPgDn}, 4},
      {"PgDn then PgUp", {s::kPgDn, s::kPgUp}, 1},
      {"Ctrl+PgDn goes to the last record", {s::kCtrlPgDn}, 60},
      {"Down at the last record stays", {s::kCtrlPgDn, s::kDown}, 60},
      {"Ctrl+PgDn then Ctrl+PgUp", {s::kCtrlPgDn, s::kCtrlPgUp}, 1},
  };
  for (const Case& c : kCases) {
    // The cases share one table, so without this each would start where the one before it ended.
    ctx->db.go_top();
    for (std::uint8_t k : c.scans) keys().press_scan(k);
    keys().type("q\r");  // letters are ignored
    browse();
    EXPECT_EQ(ctx->db.recno(), c.recno) << c.what;
    EXPECT_EQ(ctx->console.keyboard().last_key(), 13) << c.what;
  }
}

TEST_F(DbeditTest, OpensOnTheCurrentRecordAndShowsTheLastPageFull) {
  ctx->db.go_to(60);
  keys().type("\r");
  browse();
  testing::ScreenView screen(*ctx);
  // A full last page of three records ending at 60 starts at 58, which leaves the highlight on the
  // bottom row.
  EXPECT_TRUE(screen.text_at(3, 0, name_of(58)));
  EXPECT_TRUE(screen.text_at(5, 0, name_of(60)));
  EXPECT_TRUE(screen.inverse(5, 0));
}

TEST_F(DbeditTest, ColumnsMoveTheHighlight) {
  keys().press_scan(s::kRight);
  keys().type("\x1b");
  browse();
  testing::ScreenView screen(*ctx);
  EXPECT_FALSE(screen.inverse(3, 0));
  // The name takes columns 0 to 30 and the separator 31 to 33 with its line in the middle at 32,
  // so the size starts at 34.
  EXPECT_TRUE(screen.inverse(3, 34)) << "the size column after the 31-wide name and the separator";
  EXPECT_EQ(screen.ch(3, 32), 179);
}

}  // namespace
}  // namespace tarsel::screen
