/*
 * Runs VIEW from the location prompt to the emptied work directory, with keys queued beforehand or
 * typed from a hook. SetUp supplies a catalogue record and an archive of three files, which some
 * tests replace; view() runs the operation and keeps the file name it changed. Results are read
 * from the captured screens, the recorded commands, the memory values, the printer's output file
 * and the directories on disk. The keys must match the waits in order: an answer for the prompt,
 * then keys for the list and the viewer, or one key for a refusal.
 */
#include <gtest/gtest.h>

#include "archive/archive_test_fixture.h"
#include "services/screen/key_codes.h"
#include "services/tables/mem_file.h"
#include "tests/support/screen_assert.h"

namespace tarsel::archive::test {
namespace {

using testing::ScreenView;

// The three texts differ, so a screen or the printer file shows which file was opened.
const std::string kReadme = "Read me first\r\nSecond line\r\n";
const std::string kGuide = "The guide\r\nto the game\r\n";
const std::string kOrder = "Order form\r\n";

class ViewTest : public ArchiveTest {
 protected:
  void SetUp() override {
    catalogue({{"GAMES1", "LIB1"}});
    make_archive(dir / "ARCHIVES" / "GAMES1.ZIP",
                 {{"README.TXT", kReadme}, {"GUIDE.DOC", kGuide}, {"ORDER.FRM", kOrder}});
  }
  // VIEW changes the name it is given, so it works on the member, where a test can read the result
  // afterwards.
  void view(std::string zipfile = "GAMES1.ZIP") {
    zipfile_ = std::move(zipfile);
    VIEW(*ctx, zipfile_, recorded());
  }
  std::string zipfile_;
};

TEST_F(ViewTest, FirstViewProposesDriveAAndEscLeavesEverythingAsItWas) {
  // A marker text that no save would produce: finding it unchanged shows that Esc skipped the
  // save.
  testing::write_file(dir / "CAT" / "DEFAULT.MEM", "saved before");
  type("\x1b");
  view();
  ASSERT_GE(terminal->screens.size(), 1u);
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? A:"));
  EXPECT_EQ(defaults_file(), "saved before");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(zipfile_, "GAMES1.ZIP");
  // Esc does not bring back the earlier value; the padded proposal put in memory for the prompt
  // stays there.
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("A:" + std::string(28, ' ')));
  EXPECT_EQ(current_directory(), "CAT");
  EXPECT_FALSE(fs::exists(dir / "CAT" / "$.TMP"));
  // An empty screen of 25 rows, joined by 24 line breaks.
  EXPECT_EQ(ScreenView(*ctx).screen_trimmed(), std::string(24, '\n'));
}

TEST_F(ViewTest, PromptFieldIsThirtyColumnsInInverse) {
  type("\x1b");
  // Shows that the checks in the hook ran at all; without it a prompt that never appeared would
  // pass.
  bool prompt_checked = false;
  terminal->on_wait = [&] {
    if (!terminal->ever_showed("Where is")) return;
    ScreenView screen(*ctx);
    EXPECT_TRUE(screen.text_at(5, 1, "Where is GAMES1.ZIP located?"));
    // The 28 characters of the question fill columns 1 to 28, column 29 is a gap, and the 30
    // columns of the field are 30 to 59.
    EXPECT_FALSE(screen.inverse(5, 29));
    EXPECT_TRUE(screen.inverse(5, 30));
    EXPECT_TRUE(screen.inverse(5, 59));
    EXPECT_FALSE(screen.inverse(5, 60));
    prompt_checked = true;
    terminal->on_wait = nullptr;
  };
  view();
  EXPECT_TRUE(prompt_checked) << "the prompt was never read";
}

TEST_F(ViewTest, UnpacksListsAndEmptiesTheWorkDirectory) {
  // Enter ends the prompt, Esc the file list.
  type("C:\\ARCHIVES\r\x1b");
  view();
  // The unpacking is the only command: the work directory is emptied by
  // the program itself, sub-directories included.
  ASSERT_EQ(calls.size(), 1u);
  // The program's path comes from EXEDIR and the archive's from the typed location, a backslash
  // and the file name; each is quoted on its own.
  EXPECT_EQ(calls[0].command, "\"\\CAT\\unzip\" \"C:\\ARCHIVES\\GAMES1.ZIP\" -o >nul");
  EXPECT_EQ(calls[0].kilobytes, 256);
  EXPECT_EQ(calls[0].swap_locations, "");
  EXPECT_EQ(zipfile_, "C:\\ARCHIVES\\GAMES1.ZIP");
  EXPECT_TRUE(terminal->ever_showed("Wait while file collection is UNZIPed."));
  EXPECT_TRUE(terminal->ever_showed("GUIDE.DOC"));
  EXPECT_TRUE(work_directory_entries().empty());
  // The directory is emptied but not removed, so the next view can use it again.
  EXPECT_TRUE(fs::is_directory(dir / "CAT" / "$.TMP"));
  EXPECT_EQ(current_directory(), "CAT");
  // VIEW switches this off before unpacking and leaves it off on return.
  EXPECT_FALSE(ctx->console.console_on);
  EXPECT_EQ(ctx->console.keyboard().typeahead_size(), 1u);  // the Esc, left for the record screen
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("C:\\ARCHIVES"));
}

TEST_F(ViewTest, ListScreenShowsHeadingHelpAndThirtyColumnLines) {
  // The archive is packed during the test, so its files carry the current date and the expected
  // column has to be computed.
  const auto today = [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tables::Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)->to_mmddyy();
  };
  // Takes the place of the archive from SetUp; the two sizes, 123 and 1, show that the numbers are
  // aligned on the right.
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"ABCDEFGH.TXT", std::string(123, 'x')}, {"B.TXT", "b"}});
  type("C:\\ARCHIVES\r");
  bool list_checked = false;
  terminal->on_wait = [&] {
    if (!terminal->ever_showed("Highlight file")) return;
    ScreenView screen(*ctx);
    EXPECT_TRUE(screen.text_at(2, 2, "Filename    File Size     Date"));
    EXPECT_TRUE(screen.inverse(2, 2));
    EXPECT_TRUE(screen.text_at(3, 2, std::string(31, '=')));
    EXPECT_TRUE(screen.text_at(2, 40, "Highlight file with cursor control"));
    EXPECT_TRUE(screen.text_at(3, 40, "keys. Then press <Enter> to view"));
    EXPECT_TRUE(screen.text_at(4, 40, "file or <P> to print file to LPT1."));
    // The name takes 12 columns, the size 9, then come a blank and the 8 characters of the date:
    // 30 in all.
    EXPECT_TRUE(screen.text_at(4, 2, "ABCDEFGH.TXT      123 " + today()));
    EXPECT_TRUE(screen.text_at(5, 2, "B.TXT               1 " + today()));
    // 39 - 41 / 2 = 18.5, truncated: the record screen's column 18.
    EXPECT_TRUE(screen.text_at(0, 18, " Tarsel Utility Directory, (c) 2026 Tarsel "));
    list_checked = true;
    // Esc is typed only now, so the list stays on screen until it has been checked.
    type("\x1b");
    terminal->on_wait = nullptr;
  };
  view();
  EXPECT_TRUE(list_checked);
  EXPECT_TRUE(work_directory_entries().empty());
}

TEST_F(ViewTest, EnterShowsTheFileAndTheListGoesOnAtTheSameLine) {
  // Lines in name order: GUIDE.DOC, ORDER.FRM, README.TXT. Down to the
  // second, view it, leave the viewer, then (Home and End doing nothing
  // in this list) print from the same line.
  type("C:\\ARCHIVES\r");
  press_down();
  // Enter opens ORDER.FRM, and Esc closes the viewer but not the list.
  type("\r\x1b");
  terminal->press_scan(71);  // Home
  terminal->press_scan(79);  // End
  type("P\x1b");
  view();
  EXPECT_TRUE(terminal->ever_showed("Order form"));
  bool help_under_viewer = false;
  // Both texts must stand on the same captured screen. Two separate ever_showed checks would also
  // pass if they had appeared at different times. The 12 leading blanks put the help at column 12.
  for (const auto& s : terminal->screens)
    if (s.find("Order form") != std::string::npos &&
        s.find("            Press <Esc> to quit reading, <PgUp><PgDn> to move.") != std::string::npos)
      help_under_viewer = true;
  EXPECT_TRUE(help_under_viewer);
  // Only ORDER.FRM was printed, so the line did not move: Home would have led to GUIDE.DOC and End
  // to README.TXT.
  EXPECT_EQ(testing::read_file(dir / "printer.out"), kOrder);
  EXPECT_TRUE(work_directory_entries().empty());
}

TEST_F(ViewTest, NameLongerThanTheListColumnStillOpensOnEnter) {
  // Host archives carry long names; the list shows 12 columns of them, but
  // Enter and P must act on the whole name, not on a cut one.
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"installation-notes.txt", "Install notes\r\n"}});
  // The first Enter ends the prompt, the second opens the file, Esc closes the viewer, P prints,
  // and the last Esc ends the list.
  type("C:\\ARCHIVES\r\r\x1bP\x1b");
  view();
  // The name is cut after "installation", its first 12 characters; 15 is the 13 characters of the
  // text plus the line end.
  EXPECT_TRUE(terminal->ever_showed("installation       15 "));
  EXPECT_FALSE(terminal->ever_showed("installation-"));
  EXPECT_TRUE(terminal->ever_showed("Install notes"));
  EXPECT_EQ(testing::read_file(dir / "printer.out"), "Install notes\r\n");
}

TEST_F(ViewTest, ViewerWindowColoursAndHelpLine) {
  type("C:\\ARCHIVES\r\r");
  bool viewer_checked = false;
  terminal->on_wait = [&] {
    ScreenView screen(*ctx);
    // The viewer's window begins at row 0, so the guide's first line there tells it from the list,
    // whose row 0 holds the title.
    if (screen.row_trimmed(0).find("The guide") == std::string::npos) return;
    viewer_checked = true;
    // 31 and 23 are the bar and normal attributes that READFILE hands to the viewer.
    EXPECT_TRUE(screen.attr_is(0, 0, 31));  // the bar on line 1
    EXPECT_TRUE(screen.attr_is(1, 0, 23));
    EXPECT_TRUE(screen.text_at(24, 12, "Press <Esc> to quit reading, <PgUp><PgDn> to move."));
    EXPECT_TRUE(screen.inverse(24, 12));
    // One Esc for the viewer and one for the list.
    type("\x1b\x1b");
    terminal->on_wait = nullptr;
  };
  view();
  EXPECT_TRUE(viewer_checked);
}

TEST_F(ViewTest, PrintSendsTheBytesUnchangedWithoutAMessage) {
  // The length 15 carries the string past its NUL. The byte 0x1A, which ends a text file under
  // DOS, must not cut the copy short either.
  const std::string bytes("binary\0\x1a\r\n\xff end", 15);
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"DATA.BIN", bytes}});
  type("C:\\ARCHIVES\r");
  std::string before_print;
  // Works in two steps: the first wait with the list on screen stores the screen and types "p";
  // the next one compares, so a message left by printing would show, and then ends the list.
  terminal->on_wait = [&] {
    if (before_print.empty() && terminal->ever_showed("DATA.BIN")) {
      before_print = terminal->screen_text();
      type("p");
    } else if (!before_print.empty()) {
      EXPECT_EQ(terminal->screen_text(), before_print);
      type("\x1b");
      terminal->on_wait = nullptr;
    }
  };
  view();
  EXPECT_EQ(testing::read_file(dir / "printer.out"), bytes);
}

TEST_F(ViewTest, TwoTrailingBackslashesAreRemovedAndTheAnswerUpperCased) {
  // The typed text ends in two backslashes, and tidy_location removes both.
  type("c:\\archives\\\\\r\x1b");
  view();
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("C:\\ARCHIVES"));
  EXPECT_EQ(zipfile_, "C:\\ARCHIVES\\GAMES1.ZIP");
  EXPECT_TRUE(terminal->ever_showed("README.TXT"));
}

TEST_F(ViewTest, ThreeTrailingBackslashesKeepOne) {
  type("c:\\archives\\\\\\\r\x1b");
  view();
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("C:\\ARCHIVES\\"));
  // Of three backslashes two are removed; the one kept and the one VIEW adds stand together before
  // the file name.
  EXPECT_EQ(zipfile_, "C:\\ARCHIVES\\\\GAMES1.ZIP");
}

TEST_F(ViewTest, MissingArchiveIsReportedAndNothingIsUnpacked) {
  // The blank answers the message's key wait. No list follows, so no Esc is needed.
  type("C:\\ARCHIVES\r ");
  view("NOPE.ZIP");
  EXPECT_TRUE(terminal->ever_showed("Sorry, C:\\ARCHIVES\\NOPE.ZIP could not be found. Press any key."));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(current_directory(), "CAT");
  EXPECT_EQ(keys().keys_left(), 0u);
  // The refusal clears the screen after the key, title frame included.
  EXPECT_EQ(ScreenView(*ctx).screen_trimmed(), std::string(24, '\n'));
  // The answer was saved all the same.
  tables::Memory back;
  // All values whose names begin with DEF are written, so the file holds four and not DEFZIP
  // alone. The count is asserted first because the pointer from find() is used unchecked below.
  ASSERT_EQ(tables::decode_variables(defaults_file(), back), 4);
  EXPECT_EQ(*back.find("DEFZIP"), tables::Value::text("C:\\ARCHIVES"));
}

TEST_F(ViewTest, FilesInSubdirectoriesAreNotListedAndAreDeletedWithTheirDirectories) {
  // One file at each of three depths: only the top one may be listed, but all must be gone
  // afterwards.
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP",
               {{"TOP.TXT", "top\r\n"}, {"DOCS/INNER.TXT", "inner\r\n"}, {"DOCS/DEEP/MORE.TXT", "more\r\n"}});
  type("C:\\ARCHIVES\r\x1b");
  view();
  EXPECT_TRUE(terminal->ever_showed("TOP.TXT"));
  EXPECT_FALSE(terminal->ever_showed("INNER.TXT"));
  EXPECT_FALSE(terminal->ever_showed("DOCS"));
  EXPECT_TRUE(work_directory_entries().empty());
}

TEST_F(ViewTest, LinksUnpackedFromTheArchiveAreNotListedShownOrPrinted) {
  // Stands outside the work directory, so its text on screen or at the printer would mean that the
  // link was followed.
  testing::write_file(dir / "secret.txt", "secret\r\n");
  fs::create_directories(dir / "staging-link");
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"A.TXT", "a\r\n"}});
  // Add a link "B.TXT" to the file outside, stored as a link.
  fs::create_symlink(dir / "secret.txt", dir / "staging-link" / "B.TXT");
  // With -y zip stores the link itself; without it the target's contents would be packed as an
  // ordinary file.
  const std::string add = "cd '" + (dir / "staging-link").string() + "' && zip -q -y '" +
                          (dir / "ARCHIVES" / "GAMES1.ZIP").string() + "' B.TXT";
  // Had the link not gone into the archive, the checks below would pass without testing anything.
  ASSERT_EQ(std::system(add.c_str()), 0);
  // Down cannot reach a line for the link; Enter and P act on A.TXT.
  type("C:\\ARCHIVES\r");
  press_down();
  type("\r\x1bP\x1b");
  view();
  EXPECT_TRUE(terminal->ever_showed("A.TXT"));
  EXPECT_FALSE(terminal->ever_showed("B.TXT"));
  EXPECT_FALSE(terminal->ever_showed("secret"));
  EXPECT_EQ(testing::read_file(dir / "printer.out"), "a\r\n");
  EXPECT_EQ(testing::read_file(dir / "secret.txt"), "secret\r\n");
  // The link itself is deleted, its target is left alone.
  EXPECT_TRUE(work_directory_entries().empty());
}

TEST_F(ViewTest, ArchiveWithoutPlainFilesEndsTheListAtOnce) {
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"ONLY/INSIDE.TXT", "x"}});
  // No Esc is queued, because a list without lines has to end by itself.
  type("C:\\ARCHIVES\r");
  view();
  // The unpacking did run; only the listing came out empty.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(current_directory(), "CAT");
  EXPECT_EQ(ScreenView(*ctx).screen_trimmed(), std::string(24, '\n'));
}

TEST_F(ViewTest, LaterViewProposesTheLastAnswer) {
  type("C:\\ARCHIVES\r\x1b");
  view();
  // The first view's screens already show the typed location after the question, so they are
  // dropped to let only the second proposal count.
  terminal->screens.clear();
  type("\x1b");
  view();
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? C:\\ARCHIVES"));
}

TEST_F(ViewTest, LocationWithBlanksIsOneQuotedArgument) {
  make_archive(dir / "MY ARCHIVES" / "GAMES1.ZIP", {{"README.TXT", kReadme}});
  type("C:\\MY ARCHIVES\r\x1b");
  view();
  ASSERT_EQ(calls.size(), 1u);
  // The blank in the location stays inside the quotes, so the archive is still one argument.
  EXPECT_EQ(calls[0].command, "\"\\CAT\\unzip\" \"C:\\MY ARCHIVES\\GAMES1.ZIP\" -o >nul");
  EXPECT_TRUE(terminal->ever_showed("README.TXT"));
}

TEST_F(ViewTest, ProgramDirectoryWithBlanksStillUnpacks) {
  fs::create_directories(dir / "MY CAT");
  // The current directory and EXEDIR must move together: VIEW makes $.TMP below the first, and
  // uses the second to name the unpacking program and to return.
  ctx->drives.change_directory("\\MY CAT");
  ctx->db.memory().set("EXEDIR", tables::Value::text("\\MY CAT"));
  type("C:\\ARCHIVES\r\x1b");
  view();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, "\"\\MY CAT\\unzip\" \"C:\\ARCHIVES\\GAMES1.ZIP\" -o >nul");
  EXPECT_TRUE(terminal->ever_showed("GUIDE.DOC"));
  EXPECT_TRUE(fs::is_directory(dir / "MY CAT" / "$.TMP"));
  EXPECT_TRUE(fs::is_empty(dir / "MY CAT" / "$.TMP"));
}

TEST_F(ViewTest, ProgramDirectoryTooLongForTheCommandLineStillUnpacks) {
  // 102 characters: two backslashes and names of 60 and 40.
  const std::string long_dir = "\\" + std::string(60, 'L') + "\\" + std::string(40, 'M');
  fs::create_directories(dir / std::string(60, 'L') / std::string(40, 'M'));
  ctx->drives.change_directory(long_dir);
  ctx->db.memory().set("EXEDIR", tables::Value::text(long_dir));
  type("C:\\ARCHIVES\r\x1b");
  view();
  ASSERT_EQ(calls.size(), 1u);
  // The relative path works because the command runs inside $.TMP, one level below the program
  // directory.
  EXPECT_EQ(calls[0].command, "\"..\\unzip\" \"C:\\ARCHIVES\\GAMES1.ZIP\" -o >nul");
  EXPECT_TRUE(terminal->ever_showed("GUIDE.DOC"));
  EXPECT_TRUE(fs::is_empty(dir / std::string(60, 'L') / std::string(40, 'M') / "$.TMP"));
}

TEST_F(ViewTest, ProgramDirectoryWithAQuoteRunsNothing) {
  ctx->db.memory().set("EXEDIR", tables::Value::text("\\A\"B"));
  // One key is enough: EXEDIR is checked before the location is asked for.
  type(" ");
  view();
  EXPECT_TRUE(
      terminal->ever_showed("Sorry, the program directory's name cannot be used. Press any key."));
  EXPECT_TRUE(calls.empty());
  // The refusal comes before the work directory is made.
  EXPECT_FALSE(fs::exists(dir / "CAT" / "$.TMP"));
}

struct LinuxPathCase {
  const char* typed;
  const char* kept;
};
// Letters become upper case and slashes stay as typed. Only trailing backslashes are removed, so
// the third path keeps its final slash.
constexpr LinuxPathCase kLinuxPaths[] = {
    {"/home/me/archives", "/HOME/ME/ARCHIVES"},
    {"C:\\HOME\\ME\\ARCHIVES", "C:\\HOME\\ME\\ARCHIVES"},
    {"c:/home/me/archives/", "C:/HOME/ME/ARCHIVES/"},
};

TEST_F(ViewTest, LinuxPathsFindTheArchivesAlthoughUpperCased) {
  // The directories are lower case on disk while the kept location is upper case, so the archive
  // is found only when case is ignored.
  make_archive(dir / "home" / "me" / "archives" / "GAMES1.ZIP", {{"LINUX.TXT", "linux\r\n"}});
  for (const auto& c : kLinuxPaths) {
    SCOPED_TRACE(c.typed);
    terminal->screens.clear();
    calls.clear();
    // Back to unanswered, so each path starts from the "A:" proposal and not from the previous
    // round's answer.
    ctx->db.memory().set("DEFZIP", tables::Value::logical(false));
    type(std::string(c.typed) + "\r\x1b");
    view();
    EXPECT_EQ(memory("DEFZIP"), tables::Value::text(c.kept));
    EXPECT_TRUE(terminal->ever_showed("LINUX.TXT"));
    EXPECT_TRUE(work_directory_entries().empty());
  }
}

TEST_F(ViewTest, UnusableWorkDirectoryUnpacksNothing) {
  // A file where the work directory should be: it can be neither made nor
  // entered, and unpacking into the program directory would overwrite the
  // catalogue's own files.
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"TARSEL.DBF", "not a table"}});
  testing::write_file(dir / "CAT" / "$.TMP", "");
  const std::string catalogue_before = testing::read_file(dir / "CAT" / "TARSEL.DBF");
  // Enter ends the prompt, and the blank dismisses the refusal.
  type("C:\\ARCHIVES\r ");
  view();
  EXPECT_TRUE(terminal->ever_showed("Sorry, the work directory $.TMP cannot be used. Press any key."));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(testing::read_file(dir / "CAT" / "TARSEL.DBF"), catalogue_before);
  EXPECT_EQ(current_directory(), "CAT");
}

TEST_F(ViewTest, CombinedEditionProposesDriveDThenTheLibrary) {
  ctx->db.memory().set("DATABASE", tables::Value::text("OMNIBUS"));
  type("\x1b");
  view();
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? D:"));
  // The first view left its "D:" proposal in memory; another drive here shows that the letter
  // comes from DEFZIP and the rest from LIBRARY.
  ctx->db.memory().set("DEFZIP", tables::Value::text("E:\\ELSEWHERE"));
  terminal->screens.clear();
  type("\x1b");
  view();
  EXPECT_TRUE(terminal->ever_showed_row(5, " Where is GAMES1.ZIP located? E:\\LIB1"));
  // "E:\LIB1" has 7 characters, so 23 blanks fill the 30 columns; Esc leaves the padded proposal
  // in memory.
  EXPECT_EQ(memory("DEFZIP"), tables::Value::text("E:\\LIB1" + std::string(23, ' ')));
}

}  // namespace
}  // namespace tarsel::archive::test
