#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/start_up.h"
#include "platform/program_exit.h"
#include "services/screen/keyboard.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::app {
namespace {
namespace fs = std::filesystem;
using testing::Product;

constexpr char kEsc = 27, kEnter = 13;

std::vector<Product> catalogue_products() {
  return {
      {.name = "Zeta Writer", .vendor = "Valley Soft", .catname = "ZETA", .reldate = "19950101"},
      {.name = "Abcde Chess", .vendor = "harbor data", .catname = "abcchess", .reldate = "20010615"},
      {.name = "Mid Planner", .vendor = "Cedar Inc.", .catname = "ABCPLAN", .reldate = "19890301"},
      // A name of the full 31 characters ending in "XY", followed by a vendor
      // beginning with "Z": the phrase XYZ spans the two fields.
      {.name = "Full width names ending with XY",
       .vendor = "Zebra Works",
       .catname = "FULL",
       .reldate = "20101010"},
      {.name = "Quiet one", .vendor = "Orbit Systems", .reldate = "19990909"},
  };
}

enum class Ended { kExit, kInputEnded };

// The catalogue and the program in C:\CAT; the program was started from C:\WORK
// unless the test says otherwise.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(c_.path() / "CAT");
    testing::write_small_catalogue(c_.path() / "CAT", catalogue_products());
    ctx_ = testing::make_test_context(c_.path() / "CAT");
    testing::map_drives(*ctx_, {{'C', c_.path()}}, c_.path() / "CAT");
    term_ = &testing::use_recording_terminal(*ctx_);
    ctx_->db.set_reporter(&reporter_);
    start_up(*ctx_, {"C:\\CAT\\tarsel"});
  }
  Ended run(std::string_view keys) {
    testing::headless(*ctx_).type(keys);
    try {
      main_menu_loop(*ctx_);
    } catch (const ProgramExit& e) {
      exit_code_ = e.code();
      return Ended::kExit;
    } catch (const screen::InputExhausted&) {
    }
    return Ended::kInputEnded;
  }
  testing::ScreenView screen() { return testing::ScreenView(*ctx_); }
  std::string name_shown() {
    std::string s = screen().text(2, 8, 31);
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  bool menu_shown() { return screen().text_at(19, 5, "Enter selection: R"); }

  testing::TempDir c_;
  std::unique_ptr<Context> ctx_;
  testing::RecordingReporter reporter_;
  testing::RecordingTerminal* term_ = nullptr;
  int exit_code_ = -1;
};

TEST_F(MainMenuTest, DrawsTheMenuScreen) {
  EXPECT_EQ(run(""), Ended::kInputEnded);
  EXPECT_TRUE(screen().matches_golden("main_menu.txt"));
  EXPECT_TRUE(screen().attr_is(1, 19, 0x1E));  // the title of 41 characters in HI, centred
  EXPECT_TRUE(screen().attr_is(1, 18, 0x17));
  EXPECT_TRUE(screen().attr_is(2, 16, 0x17));
  EXPECT_TRUE(screen().inverse(19, 22));  // the selection field
  EXPECT_TRUE(screen().cursor_at(19, 22));
}

TEST_F(MainMenuTest, EnterEscAndRLeaveTheProgram) {
  for (std::string keys : {std::string(1, kEnter), std::string(1, kEsc), std::string("r")}) {
    exit_code_ = -1;
    EXPECT_EQ(run(keys), Ended::kExit) << int(keys[0]);
    EXPECT_EQ(exit_code_, 0);
    EXPECT_EQ(screen().screen_trimmed(), std::string(24, '\n'));
  }
}

TEST_F(MainMenuTest, DAndCharacter200RedrawTheMenuAndOtherCharactersAreRefused) {
  EXPECT_EQ(run("D"), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
  EXPECT_EQ(run("\xC8"), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
  // A refused character keeps the user in the field, even Enter cannot leave
  // it then (a character taken would have drawn the menu again, and Enter
  // there would accept "R"); Esc still leaves.
  EXPECT_EQ(run("zX?" + std::string(1, kEnter)), Ended::kInputEnded);
  EXPECT_TRUE(screen().text_at(19, 5, "Enter selection: ?"));
  EXPECT_EQ(run(std::string(1, kEsc)), Ended::kExit);
}

TEST_F(MainMenuTest, CursorAndPagingKeysDoNotLeaveTheProgram) {
  // Down, Up, Tab, PgUp, PgDn, Ctrl+W and Ctrl+C, Ctrl+X, Ctrl+R (the same
  // codes as PgDn, Down, PgUp) do nothing in the selection field.
  const std::string kKeys = std::string("\x18\x05\x09\x12\x03\x17\x18\x18");
  EXPECT_EQ(run(kKeys), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
  EXPECT_EQ(run("1abc\r"), Ended::kInputEnded);
  EXPECT_EQ(name_shown(), "Abcde Chess");
}

TEST_F(MainMenuTest, TextLookupsSeekTheUpperCaseTextInTheirIndex) {
  struct Case {
    std::string keys;
    const char* shown;
    const char* prompt;  // at row 21, column 2
  } const kCases[] = {
      {"1abc\r", "Abcde Chess", "Enter first few letters of the program's name: "},
      {"1\r", "Abcde Chess", "Enter first few letters of the program's name: "},  // blank: the first
      {"2HARB\r", "Abcde Chess", "Enter the first few letters of the vendor's name: "},
      {"4abc\r", "Mid Planner", "Enter first few letters of the programs' library name: "},
      {"4\r", "Quiet one", "Enter first few letters of the programs' library name: "},  // blank CATNAME first
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(run(c.keys), Ended::kInputEnded) << c.keys;
    EXPECT_EQ(name_shown(), c.shown) << c.keys;
  }
  EXPECT_EQ(run(std::string("1") + kEsc), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
  testing::headless(*ctx_).type("1");
  try {
    show_main_menu(*ctx_);
  } catch (const screen::InputExhausted&) {
  }
  try {
    dispatch_choice(*ctx_);
  } catch (const screen::InputExhausted&) {
  }
  EXPECT_TRUE(screen().text_at(21, 2, kCases[0].prompt));
  EXPECT_TRUE(screen().text_at(22, 5, "(Leave blank to browse programs starting from first)"));
  EXPECT_TRUE(screen().inverse(21, 50));
}

TEST_F(MainMenuTest, ATextThatNoKeyBeginsWithIsNotFound) {
  EXPECT_EQ(run("1nothing\rq"), Ended::kInputEnded);
  EXPECT_TRUE(term_->was_shown(23, 5, "Not found; Strike any key to continue..."));
  EXPECT_TRUE(menu_shown());
}

TEST_F(MainMenuTest, FreeTextSearchFindsAPhraseAcrossAFieldBoundaryAndVisitsMatchesOnly) {
  EXPECT_EQ(run("8xyz\rnz" + std::string(1, kEsc)), Ended::kInputEnded);
  EXPECT_TRUE(term_->was_shown(2, 8, "Full width names ending with XY"));
  // The only match: next stays on it.
  EXPECT_TRUE(term_->was_shown(23, 1, "Last matching entry. Strike any key to continue..."));
  EXPECT_EQ(term_->texts_at(2, 8, 4),
            (std::vector<std::string>{"    ", "Full", "    "}));  // menu, the match throughout, menu
  EXPECT_TRUE(menu_shown());
  EXPECT_EQ(ctx_->db.area().filter(), nullptr);  // the filter is removed afterwards
}

TEST_F(MainMenuTest, FreeTextSearchWithABlankEntryFindsNothing) {
  EXPECT_EQ(run("8\r"), Ended::kInputEnded);
  EXPECT_TRUE(screen().text_at(22, 5, "Not found; Strike any key to continue..."));
}

TEST_F(MainMenuTest, DateLookups) {
  // A date later than every release date: the record screen opens and closes at once.
  EXPECT_EQ(run("5123145"), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(ctx_->db.eof());
  EXPECT_FALSE(ctx_->db.softseek());
  // A blank date starts at the most recent.
  EXPECT_EQ(run("5      "), Ended::kInputEnded);
  EXPECT_EQ(name_shown(), "Full width names ending with XY");
  // Soft seek: the first release on or after the date.
  run("5010190");
  EXPECT_EQ(name_shown(), "Zeta Writer");
  EXPECT_TRUE(term_->was_shown(21, 2, "Enter date to start search: "));
  EXPECT_TRUE(term_->was_shown(22, 5, "(Leave blank to start from most recent)"));
}

// Every product of the fixture is of type Shareware; typing D in the pick
// list highlights Demo, which no product has.
TEST_F(MainMenuTest, FileTypeLookupOfATypeNoProductHasSaysSoAndOpensThePickListAgainOnIt) {
  EXPECT_EQ(run("3D\r"), Ended::kInputEnded);  // waiting for the key after the message
  EXPECT_TRUE(screen().row_reads(23, "     Not found; Strike any key to continue..."))
      << "row 23 is cleared under the message";
  EXPECT_TRUE(screen().row_reads(24, ""));

  EXPECT_EQ(run("3D\rq"), Ended::kInputEnded);
  EXPECT_TRUE(screen().text_at(2, 2, "Demo"));
  EXPECT_TRUE(screen().inverse(2, 2)) << "the pick list opens again on the type chosen last";

  EXPECT_EQ(run("3S\r"), Ended::kInputEnded);  // Shareware: the record screen
  EXPECT_EQ(name_shown(), "Zeta Writer");
  EXPECT_EQ(run("3" + std::string(1, kEsc)), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
}

TEST_F(MainMenuTest, BrowseByTypeShowsThePickedProductAndEscReturnsToTheMenu) {
  EXPECT_EQ(run("7\r"), Ended::kInputEnded);
  EXPECT_EQ(name_shown(), "Zeta Writer");  // all of one type: the first in record order
  EXPECT_EQ(run("7" + std::string(1, kEsc)), Ended::kInputEnded);
  EXPECT_TRUE(menu_shown());
}

TEST_F(MainMenuTest, ChoiceNineRebuildsTheIndexes) {
  fs::remove(c_.path() / "CAT" / "VENDOR.NTX");
  EXPECT_EQ(run("9"), Ended::kInputEnded);
  EXPECT_TRUE(fs::exists(c_.path() / "CAT" / "VENDOR.NTX"));
  EXPECT_TRUE(menu_shown());
}

TEST_F(MainMenuTest, AMissingIndexMeetsTheOpenFailureWhenItsLookupNeedsIt) {
  fs::remove(c_.path() / "CAT" / "VENDOR.NTX");
  EXPECT_EQ(run("2"), Ended::kExit);  // the recording reporter answers N
  ASSERT_EQ(reporter_.reports().size(), 1u);
  EXPECT_EQ(reporter_.reports()[0].file, "VENDOR.NTX");
}

// Started from C:\WORK with the program on drive D: in \CAT.
TEST(MainMenuExitTest, RestoresTheStartingDriveAndDirectoryOnly) {
  testing::TempDir c, d;
  fs::create_directories(c.path() / "WORK");
  fs::create_directories(d.path() / "CAT");
  testing::write_small_catalogue(c.path() / "WORK", catalogue_products());
  auto ctx = testing::make_test_context(c.path() / "WORK");
  testing::map_drives(*ctx, {{'C', c.path()}, {'D', d.path()}}, c.path() / "WORK");
  start_up(*ctx, {"D:\\CAT\\tarsel"});
  ASSERT_EQ(ctx->drives.current_drive(), 3);
  testing::headless(*ctx).type("R");
  EXPECT_THROW(main_menu_loop(*ctx), ProgramExit);
  EXPECT_EQ(ctx->drives.current_drive(), 2);
  EXPECT_EQ(ctx->drives.current_directory(), "WORK");
  EXPECT_EQ(ctx->drives.current_directory(3), "CAT");  // the program drive keeps the program directory
}

}  // namespace
}  // namespace tarsel::app
