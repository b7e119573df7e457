/*
 * Runs BROWSE against a four-product catalogue in a temporary directory, on a headless terminal,
 * and then checks screen cells, the current record and the last key. The fixture writes and opens
 * the tables and makes the type index active, because BROWSE leaves that to its caller. Each test
 * queues its keys first, ending in Enter or Esc, since BROWSE returns only on one of those; the
 * screen is read after it has returned.
 */
#include "screens/browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/index_files.h"
#include "platform/program_exit.h"
#include "services/screen/screen_failure_reporter.h"
#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"
#include "util/ascii.h"

namespace tarsel::screens {
namespace {

namespace scan = platform::scan;

// Types that sort differently with and without regard to case; record
// order differs from both.
const std::vector<testing::Product> kProducts = {
    {.name = "Chess", .type = "Games", .reldate = "19950301", .filesize = 0},
    {.name = "Zapper", .type = "arcade", .reldate = "19960102", .filesize = 12345},
    {.name = "Ledger", .type = "Business", .reldate = "19970203", .filesize = 800},
    {.name = "Alpha Draw", .type = "ARCADE2", .reldate = "19980304", .filesize = 5},
};

class BrowseTest : public ::testing::Test {
 protected:
  explicit BrowseTest(bool colour = true) : ctx(testing::make_test_context(dir.path(), colour)) {
    testing::write_small_catalogue(dir.path(), kProducts);
    testing::open_catalogue(*ctx);
    // The index is built from the open table before it is made active, so rows and seeks follow
    // the type and not the record order of kProducts.
    ctx->db.build_index(catalogue::kTypeIndex.expression, catalogue::kTypeIndex.file);
    ctx->db.set_index(catalogue::kTypeIndex.file);
  }
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  // The name is trimmed so that it compares equal to a plain literal whatever blanks pad the
  // stored field.
  std::string name_here() { return std::string(util::trim_right(ctx->db.field("NAME").as_text())); }
  // The browse's record rows start below its headings and their rule.
  static constexpr int kFirstRecordRow = 3;

  // Declared before ctx, whose initialiser uses dir.path(); ctx is also destroyed first, while the
  // directory still exists.
  testing::TempDir dir;
  std::unique_ptr<Context> ctx;
};

TEST_F(BrowseTest, DrawsTitleHeadingsAndInverseHelpLines) {
  keys().type("\x1b");
  BROWSE(*ctx);
  testing::ScreenView screen(*ctx);
  const std::string title = "Tarsel Utility Directory, (c) 2026 Tarsel";
  // The title has 41 characters, so it starts at column (80 - 41) / 2 = 19.
  EXPECT_TRUE(screen.text_at(0, (80 - static_cast<int>(title.size())) / 2, title));
  EXPECT_TRUE(screen.attr_is(0, (80 - static_cast<int>(title.size())) / 2, 0x1E)) << "the title in HI";
  const std::string headings = screen.row(1);
  for (const char* heading : {"Product Type", "Product Name", "Date", "Size"})
    EXPECT_NE(headings.find(heading), std::string::npos) << heading;
  EXPECT_LT(headings.find("Product Type"), headings.find("Product Name"));
  EXPECT_LT(headings.find("Date"), headings.find("Size"));
  EXPECT_TRUE(screen.text_at(23, 8, "Select with arrow keys PgUp,PgDn, etc., then press <Enter> Key."));
  EXPECT_TRUE(screen.text_at(24, 8, "0 file size means the product is not in your library or update."));
  // Both help texts fill columns 8 to 70, so columns 0, 7 and 79 prove that the whole row is
  // inverse and not just the text.
  for (int row : {23, 24})
    for (int col : {0, 7, 79}) EXPECT_TRUE(screen.inverse(row, col)) << row << "," << col;
}

// By plain character codes "arcade" would come last, after "Games"; ignoring case it comes first,
// ahead of the longer "ARCADE2".
TEST_F(BrowseTest, RowsFollowTheTypeIndexIgnoringCase) {
  keys().type("\x1b");
  BROWSE(*ctx);
  testing::ScreenView screen(*ctx);
  const char* kOrder[][2] = {
      {"arcade", "Zapper"}, {"ARCADE2", "Alpha Draw"}, {"Business", "Ledger"}, {"Games", "Chess"}};
  for (int i = 0; i < 4; ++i) {
    const std::string row = screen.row(kFirstRecordRow + i);
    EXPECT_EQ(row.find(kOrder[i][0]), 0u) << row;
    EXPECT_NE(row.find(kOrder[i][1]), std::string::npos) << row;
  }
}

TEST_F(BrowseTest, SizeColumnShowsZeroForAProductOutsideTheLibrary) {
  keys().type("\x1b");
  BROWSE(*ctx);
  testing::ScreenView screen(*ctx);
  const std::string chess = screen.row_trimmed(kFirstRecordRow + 3);
  // Stops the test if the row is not the expected one, and so guarantees that it is long enough
  // for the substr below.
  ASSERT_NE(chess.find("Chess"), std::string::npos);
  // The leading blank makes this match a lone 0 and not the end of a larger number such as 10.
  EXPECT_EQ(chess.substr(chess.size() - 2), " 0") << chess;
  EXPECT_NE(chess.find("03/01/95"), std::string::npos) << chess;
  const std::string zapper = screen.row_trimmed(kFirstRecordRow);
  EXPECT_EQ(zapper.substr(zapper.size() - 6), " 12345") << zapper;
}

TEST_F(BrowseTest, OpensOnTheCurrentRecordAndLeavesTheHighlightedOne) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> scans;
    platform::KeyStroke end;
    const char* picked;
    int last_key;
  };
  const Case kCases[] = {
      {"Enter on the record it opened on", {}, {13, scan::kEnter}, "Ledger", 13},
      {"Down then Enter", {scan::kDown}, {13, scan::kEnter}, "Chess", 13},
      {"Up then Esc", {scan::kUp}, {27, scan::kEsc}, "Alpha Draw", 27},
  };
  for (const Case& c : kCases) {
    // The context is shared by the cases, so each one seeks its start again. In index order Ledger
    // lies between Alpha Draw (Up) and Chess (Down).
    ctx->db.seek(tables::Value::text("BUSINESS"));
    ASSERT_EQ(name_here(), "Ledger");
    for (std::uint8_t s : c.scans) keys().press_scan(s);
    keys().type("x");  // letters do nothing
    keys().press(c.end);
    BROWSE(*ctx);
    EXPECT_EQ(name_here(), c.picked) << c.what;
    EXPECT_EQ(ctx->console.keyboard().last_key(), c.last_key) << c.what;
  }
}

class MonochromeBrowseTest : public BrowseTest {
 protected:
  MonochromeBrowseTest() : BrowseTest(false) {
    // Replaces the colour settings after the base class has built the context, so that NORM
    // differs from the white on blue expected around the table.
    ctx->db.memory().set("NORM", tables::Value::text("w/n"));
    ctx->db.memory().set("HI", tables::Value::text("+wu/n"));
  }
};

TEST_F(MonochromeBrowseTest, KeepsWhiteOnBlueOutsideTheTable) {
  keys().type("\x1b");
  BROWSE(*ctx);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.attr_is(0, 0, 0x17)) << "the screen is cleared in w/b";
  EXPECT_TRUE(screen.attr_is(0, 79, 0x17));
  EXPECT_TRUE(screen.attr_is(kFirstRecordRow + 1, 0, 0x07)) << "the table itself in NORM";
}

// Works without the fixture because FILESIZE has to be missing before the catalogue is opened; the
// second write replaces the product table with one that lacks it.
TEST(BrowseMissingField, ACatalogueWithoutAShownFieldReportsTheUndefinedIdentifier) {
  testing::TempDir dir;
  testing::write_small_catalogue(dir.path(), kProducts);
  testing::write_products(dir.path(), kProducts, "TARSEL", {"FILESIZE"});
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  testing::open_catalogue(*ctx);
  screen::ScreenFailureReporter reporter(ctx->console);
  ctx->db.set_reporter(&reporter);
  // If the browse did start, this Esc would end it and the test would reach ADD_FAILURE instead of
  // waiting for a key.
  testing::headless(*ctx).type("\x1b");
  try {
    BROWSE(*ctx);
    ADD_FAILURE() << "the browse went on without the field";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 1);
  }
  EXPECT_TRUE(testing::ScreenView(*ctx).row_reads(0, "Proc BROWSE line 9, undefined identifier FILESIZE"));
}

}  // namespace
}  // namespace tarsel::screens
