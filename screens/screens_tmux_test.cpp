// End to end on a real terminal: the tarsel program runs in a tmux pane of
// 80x25 on a small catalogue of its own, and main-menu choices 3 (look-up
// by file type), 7 (browse by type) and H (about screen) are driven by
// keys. Skipped when tmux or the program is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/built_programs.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/type_table.h"

namespace tarsel::screens {
namespace {

std::filesystem::path program_path() { return testing::built_program("app/tarsel"); }

// The tests take this text as the sign that the main menu is up, at the start and after leaving a
// screen.
constexpr const char* kMenuPrompt = "Enter selection:";
constexpr const char* kRecordKeys = "N,PgDn,CR-Next";

// Each test starts at the main menu of a newly started program and has to come back there, since
// TearDown quits with a menu key.
class ScreensTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(program_path())) GTEST_SKIP() << "the tarsel program is not built";
    // The tests lean on two details: Ledger's type is in lower case while the type table has
    // Business, and no product is of type Utility.
    testing::write_small_catalogue(dir.path(), {{.name = "Chess", .type = "Games", .filesize = 0},
                                                {.name = "Ledger", .type = "business", .filesize = 800}});
    testing::write_file_types(dir.path(), {{"Business", "Accounts and ledgers.", ""},
                                           {"Games", "Games to play.", ""},
                                           {"Utility", "Tools for the disk.", ""}});
    // The program directory is the link's: the indexes are built beside the catalogue.
    std::filesystem::create_symlink(program_path(), dir / "tarsel");
    pane = std::make_unique<testing::TmuxPane>(dir.path(), "./tarsel");
    // No key may be sent before the menu is up; a failure here keeps the test body from running.
    ASSERT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, and then no pane was made.
    if (!pane) return;
    pane->keys("R");
    EXPECT_TRUE(pane->ended()) << pane->pane();
  }

  testing::TempDir dir;
  std::unique_ptr<testing::TmuxPane> pane;
};

TEST_F(ScreensTmuxTest, FileTypeLookupShowsTheChosenTypeAndReopensOnIt) {
  pane->keys("3");
  ASSERT_TRUE(pane->shows("File Types")) << pane->pane();
  // The border character in the search text ties the name to the edge of the list, so a match
  // elsewhere in the row does not count.
  EXPECT_NE(pane->row(2).find("║Business"), std::string::npos) << pane->pane();
  EXPECT_NE(pane->row(2).find("Accounts and ledgers."), std::string::npos) << pane->pane();

  pane->keys("Down Enter");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  EXPECT_NE(pane->pane().find("Chess"), std::string::npos) << pane->pane();

  pane->keys("Escape");
  ASSERT_TRUE(pane->shows("File Types")) << pane->pane();
  // Row 2 held Business at the first opening; Games there now shows that the list starts from the
  // type chosen before.
  EXPECT_NE(pane->row(2).find("║Games"), std::string::npos) << "reopened on the type chosen last\n"
                                                            << pane->pane();

  pane->keys("Down Enter");  // Utility: no product has it
  ASSERT_TRUE(pane->shows("Not found; Strike any key to continue...")) << pane->pane();
  // find gives a byte offset, so 5 is also the column as long as what stands before it is
  // single-byte text.
  EXPECT_EQ(pane->row(23).find("Not found;"), 5u) << pane->pane();
  pane->keys("x");
  ASSERT_TRUE(pane->lacks("Not found")) << pane->pane();
  ASSERT_TRUE(pane->shows("Games to play.")) << pane->pane();
  // Utility was chosen last but found nothing, and Games still heads the list with Utility below
  // it.
  EXPECT_NE(pane->row(2).find("║Games"), std::string::npos) << "opened on the last type\n" << pane->pane();
  EXPECT_NE(pane->row(3).find("║Utility"), std::string::npos) << pane->pane();

  pane->keys("Escape");
  EXPECT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
}

TEST_F(ScreensTmuxTest, BrowseByTypeShowsThePickedProductAndReopensOnIt) {
  pane->keys("7");
  ASSERT_TRUE(pane->shows("Select with arrow keys")) << pane->pane();
  const std::string browse = pane->pane();
  EXPECT_NE(browse.find("0 file size means the product is not in your library or update."),
            std::string::npos);
  // Sorting by bytes would put Games first, as G (71) comes before b (98), so this also checks
  // that the order is not a plain byte order.
  EXPECT_LT(browse.find("Ledger"), browse.find("Chess")) << "business before Games\n" << browse;

  pane->keys("Down Enter");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  EXPECT_NE(pane->pane().find("Chess"), std::string::npos) << pane->pane();

  pane->keys("Escape");
  ASSERT_TRUE(pane->shows("Select with arrow keys")) << pane->pane();
  // Enter without Down: had the bar gone back to the top, Ledger would be shown instead of Chess.
  pane->keys("Enter");
  ASSERT_TRUE(pane->shows(kRecordKeys)) << pane->pane();
  EXPECT_NE(pane->pane().find("Chess"), std::string::npos) << "reopened on the product shown last\n"
                                                           << pane->pane();

  pane->keys("Escape");
  ASSERT_TRUE(pane->shows("Select with arrow keys")) << pane->pane();
  pane->keys("Escape");
  EXPECT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
}

TEST_F(ScreensTmuxTest, AboutScreenEndsOnAnyKey) {
  pane->keys("H");
  ASSERT_TRUE(pane->shows("Press any key to continue...")) << pane->pane();
  EXPECT_NE(pane->pane().find("Norvane"), std::string::npos) << pane->pane();
  EXPECT_NE(pane->row(0).find(" Tarsel Utility Directory "), std::string::npos) << pane->pane();
  // F1 yields no character, so this also covers keys that are not text.
  pane->keys("F1");
  ASSERT_TRUE(pane->lacks("Press any key to continue...")) << pane->pane();
  EXPECT_TRUE(pane->shows(kMenuPrompt)) << pane->pane();
}

}  // namespace
}  // namespace tarsel::screens
