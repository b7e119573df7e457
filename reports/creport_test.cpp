/*
 * Drives the whole menu with typed keys and looks at the screen, the files written and the state
 * left behind. A key string holds the menu choice, the answers its action asks for, and usually a
 * final R to leave. When the keys run out, the fixture turns the exception into false, which lets
 * a test inspect the screen at the very point where the program waits. Goldens from the shared
 * fixture give the expected file contents in record or type order.
 */
#include "reports/creport.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "reports/report_goldens.h"
#include "services/screen/keyboard.h"
#include "tests/support/screen_assert.h"

namespace tarsel::reports {
namespace {

using test::ReportsFixture;

struct MenuFixture : ReportsFixture {
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  // Runs the menu on the typed keys; true when it returned on its own,
  // false when it was still waiting for a key when the keys ran out.
  bool run(std::string_view typed) {
    // Typing adds to keys already queued, so a test can press special keys first and then run with
    // an empty string.
    keys().type(typed);
    try {
      CREPORT(*ctx);
      return true;
    } catch (const screen::InputExhausted&) {
      return false;
    }
  }
};

TEST(Creport, MenuScreenToTheLetter) {
  MenuFixture f;
  // With no keys at all the run stops in the selection field, so the menu is still on screen.
  ASSERT_FALSE(f.run(""));
  testing::ScreenView screen(*f.ctx);
  EXPECT_TRUE(screen.text_at(1, 14, "Tarsel Utility Directory Reports and Conversion Menu"));
  EXPECT_TRUE(screen.text_at(6, 11, "1  Files, dates, disk#s, and descriptions by type"));
  EXPECT_TRUE(screen.text_at(7, 11, "2  Files by disk number"));
  EXPECT_TRUE(screen.text_at(8, 11, "3  Convert to columnar, flat file ASCII form of database"));
  EXPECT_TRUE(screen.text_at(9, 11, "4  Convert to delimited ASCII form of database"));
  EXPECT_TRUE(screen.text_at(10, 11, "5  Print \"README\" file for instructions on this directory"));
  EXPECT_TRUE(screen.text_at(11, 11, "6  Read \"README\" file for instructions on this directory"));
  EXPECT_TRUE(screen.text_at(13, 11, "R  Return (to previous menu)"));
  EXPECT_TRUE(screen.text_at(15, 5, "Enter selection: R"));
  // The 16 characters of the prompt start at column 5 and end at 20; after one blank the field
  // lies at 22.
  EXPECT_TRUE(screen.inverse(15, 22));
  EXPECT_TRUE(screen.text_at(0, 0, "╔"));
  EXPECT_TRUE(screen.text_at(2, 0, "╠"));
  EXPECT_TRUE(screen.text_at(2, 79, "╣"));
  EXPECT_TRUE(screen.text_at(24, 79, "╝"));
  EXPECT_EQ(screen.attr(1, 14), 0x1E);  // HI: bright yellow on blue
  EXPECT_EQ(screen.attr(6, 11), 0x17);  // NORM: white on blue
}

TEST(Creport, ReturnsOnRLowerCaseREnterOrEsc) {
  // Lower case r is raised by the field's picture, Enter accepts the preset R, and Esc is
  // recognised by its key.
  for (std::string_view keys : {"R", "r", "\r", "\x1B"}) {
    MenuFixture f;
    EXPECT_TRUE(f.run(keys)) << keys;
    testing::ScreenView screen(*f.ctx);
    // An empty screen of 25 rows reads as 24 line ends between them.
    EXPECT_EQ(screen.screen_trimmed(), std::string(24, '\n'));
  }
}

TEST(Creport, CursorKeysDoNotReturnFromTheMenu) {
  MenuFixture f;
  f.keys().press_scan(platform::scan::kDown);
  f.keys().press_scan(platform::scan::kDown);
  f.keys().press_scan(platform::scan::kPgDn);
  EXPECT_FALSE(f.run(""));
  EXPECT_TRUE(testing::ScreenView(*f.ctx).text_at(15, 5, "Enter selection: R"));
}

TEST(Creport, SelectionFieldTakesOnlyOneToSixAndR) {
  MenuFixture f;
  // The field refuses 7, x and 0 and stays open, so the R that follows is the first accepted
  // letter.
  EXPECT_TRUE(f.run("7x0R"));
  EXPECT_FALSE(f.exists("TYPELIST.TXT"));
  EXPECT_FALSE(f.exists("DATABASE.COL"));
}

TEST(Creport, ClosesTheCataloguesIndexOnEntry) {
  MenuFixture f;
  // An index left active would put the conversion in LIBNAME order; the golden in record order
  // shows that it was closed.
  f.ctx->db.build_index("catname", "LIBNAME");
  ASSERT_TRUE(f.run("3AR"));
  EXPECT_EQ(f.read("DATABASE.COL"), test::conversion_golden(test::columnar_line, test::kAllInRecordOrder));
}

TEST(Creport, LibraryAnswerChoosesTheRecordsAndEscKeepsL) {
  struct Case {
    std::string_view keys;
    std::vector<int> records;
  };
  // Enter and Esc both keep the preset L, a is raised to A, and x is refused so that the following
  // A counts.
  const Case kCases[] = {
      {"4LR", test::kLibraryInRecordOrder},    {"4\rR", test::kLibraryInRecordOrder},
      {"4\x1BR", test::kLibraryInRecordOrder}, {"4aR", test::kAllInRecordOrder},
      {"4xAR", test::kAllInRecordOrder},
  };
  for (const Case& c : kCases) {
    MenuFixture f;
    ASSERT_TRUE(f.run(c.keys)) << c.keys;
    EXPECT_EQ(f.read("DATABASE.DEL"), test::conversion_golden(test::delimited_line, c.records)) << c.keys;
    EXPECT_EQ(f.ctx->db.area().filter(), nullptr) << c.keys;
  }
}

TEST(Creport, LibraryQuestionThenTheMenuAgain) {
  MenuFixture f;
  ASSERT_FALSE(f.run("2"));
  testing::ScreenView question(*f.ctx);
  EXPECT_TRUE(question.text_at(15, 5, "Include only products in Library (L), or all products (A)? L"));
  // The question is 58 characters long from column 5, so it ends at 62 and its field follows at
  // 64.
  EXPECT_TRUE(question.inverse(15, 64));
  MenuFixture g;
  ASSERT_FALSE(g.run("2L"));
  // The menu is shown again at once; the disk list left the console switch off.
  testing::ScreenView menu(*g.ctx);
  EXPECT_TRUE(menu.text_at(15, 5, "Enter selection:"));
  EXPECT_FALSE(g.ctx->console.console_on);
  EXPECT_EQ(g.read("DISKLIST.TXT"), test::disk_list_golden());
}

TEST(Creport, TypeListingThenDelimitedFollowsTypeOrderUnlessTheDiskListRanBetween) {
  {
    MenuFixture f;
    // The menu closes indexes only on entry, so the type listing's index still orders the
    // conversion that follows in the same run.
    ASSERT_TRUE(f.run("14AR"));
    EXPECT_EQ(f.read("DATABASE.DEL"), test::conversion_golden(test::delimited_line, test::kAllInTypeOrder));
    // The type listing's file stays open as alternate file.
    EXPECT_TRUE(f.ctx->console.alternate().is_open());
  }
  {
    // The disk list closes its indexes when done, which puts the later conversion back in record
    // order.
    MenuFixture f;
    ASSERT_TRUE(f.run("12A4AR"));
    EXPECT_EQ(f.read("DATABASE.DEL"), test::conversion_golden(test::delimited_line, test::kAllInRecordOrder));
    // The final 1Ah is there because the disk list closed the type listing's file before opening
    // its own.
    EXPECT_EQ(f.read("TYPELIST.TXT"), test::type_listing_golden() + "\x1A");
  }
}

TEST(Creport, MissingReadmeShowsItsMessageAndWaitsForAKey) {
  for (char choice : {'5', '6'}) {
    MenuFixture f;
    ASSERT_FALSE(f.run(std::string(1, choice)));
    testing::ScreenView screen(*f.ctx);
    EXPECT_TRUE(screen.row_reads(5, "     Sorry, can't find the README file. Press any key to continue."));
    // This enters the menu anew: the selection field refuses x, and R returns.
    ASSERT_TRUE(f.run("xR"));
  }
}

TEST(Creport, PrintsTheReadmeUnchanged) {
  MenuFixture f;
  // The tab, the 1Ah and the missing last line end would show any change made while copying.
  const std::string readme = "First line\r\nSecond\tline\x1A";
  f.dir.write("README", readme);
  const std::string prn = (f.dir / "printed").string();
  // The printer gets an environment with a single variable, which sends its output to a file in
  // the test directory.
  f.ctx->printer =
      platform::Printer::from_environment([prn](const std::string& name) -> std::optional<std::string> {
        if (name == "TARSEL_PRN_FILE") return prn;
        return std::nullopt;
      });
  ASSERT_TRUE(f.run("5R"));
  EXPECT_EQ(f.read("printed"), readme);
  EXPECT_TRUE(f.reporter.reports().empty());
}

TEST(Creport, PrinterNotReadyAsksWhetherToRetry) {
  MenuFixture f;
  f.dir.write("README", "text");
  f.reporter.answer(true);  // once more, then no
  EXPECT_THROW(f.run("5R"), ProgramExit);
  // The yes leads to a second try and a second report; the no that follows ends the program.
  EXPECT_EQ(f.reporter.lines(), (std::vector<std::string>{"Proc CREPORT line 30, printer not ready",
                                                          "Proc CREPORT line 30, printer not ready"}));
}

TEST(Creport, ReadsTheReadmeInTheViewer) {
  MenuFixture f;
  f.dir.write("readme", "Welcome to the catalogue\r\nSecond line\r\n");
  f.keys().type("6");
  f.keys().press(platform::KeyStroke{0, 0x50});  // Down inside the viewer
  ASSERT_FALSE(f.run(""));
  // The viewer ended when its keys ran out; the menu is back.
  testing::ScreenView screen(*f.ctx);
  // The prompt can be read again only after the viewer has returned and the loop has drawn the
  // menu anew.
  EXPECT_TRUE(screen.text_at(15, 5, "Enter selection:"));
}

}  // namespace
}  // namespace tarsel::reports
