/*
 * Drives PICKIT with scripted keystrokes on a small catalogue and a headless terminal, then checks
 * the screen cells, the bell count and the values handed back. A test first calls open or
 * open_codes to write the tables and build the index; show then runs the list until the keys are
 * used up and leaves it on the screen, while pick lets it return through Enter or Esc. Movement
 * tests are tables of MoveCase rows that expect_moves plays one after another on the same context,
 * so whatever one run leaves behind, the bell count included, carries over to the next.
 */
#include "screens/pickit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/catalogue/index_files.h"
#include "services/screen/key_codes.h"
#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"
#include "tests/support/type_table.h"
#include "util/ascii.h"

namespace tarsel::screens {
namespace {

using platform::KeyStroke;
using testing::FileType;
namespace scan = platform::scan;

// The keys on these two lines have no character, only a scan code. letter() is the reverse: a
// character with scan code 0.
constexpr KeyStroke kUp{0, scan::kUp}, kDown{0, scan::kDown}, kPgUp{0, scan::kPgUp}, kPgDn{0, scan::kPgDn};
constexpr KeyStroke kHome{0, scan::kHome}, kEnd{0, scan::kEnd}, kLeft{0, scan::kLeft}, kF1{0, scan::kF1};
constexpr KeyStroke kEnter{13, scan::kEnter}, kEsc{27, scan::kEsc};
constexpr KeyStroke letter(char c) { return KeyStroke{static_cast<std::uint8_t>(c), 0}; }

std::vector<KeyStroke> repeated(KeyStroke key, int times) { return std::vector<KeyStroke>(times, key); }
// Joins two key sequences, such as three Downs and then PgDn. The left one is taken by value, so
// the caller's stays as it was.
std::vector<KeyStroke> operator+(std::vector<KeyStroke> a, const std::vector<KeyStroke>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// bar_rows finds the highlight by kReverseAttr alone, so these must agree with the colours the
// test catalogue sets.
constexpr std::uint8_t kNormAttr = 0x17, kReverseAttr = 0x70, kHiAttr = 0x1E;

// 27 codes, stored in reverse alphabetical order, so that record numbers
// run against the index order; one is stored in lower case.
const std::vector<std::string> kCodes = {
    "Arcade",   "Business", "Cad",     "Database", "Education", "Fonts", "Games",   "graphics", "Hobby",
    "Internet", "Jokes",    "Kids",    "Language", "Math",      "Music", "Network", "Office",   "Printing",
    "Quiz",     "Religion", "Science", "Sheets",   "Sound",     "Text",  "Utility", "Video",    "Windows"};

// Windows becomes the first type and Arcade the 27th, so a list that followed record numbers
// instead of the index would fail. The definition is made from the code, which lets expect_moves
// work out the text to look for.
std::vector<FileType> reversed_types(const std::vector<std::string>& codes) {
  std::vector<FileType> types;
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    types.push_back({*it, "Products of type " + *it + ".", ""});
  return types;
}

// The leading zero keeps text order the same as number order: C09 sorts before C10, where a plain
// C9 would sort after it. This holds for counts up to 99.
std::vector<std::string> numbered_codes(int count) {
  std::vector<std::string> codes;
  for (int i = 1; i <= count; ++i) codes.push_back((i < 10 ? "C0" : "C") + std::to_string(i));
  return codes;
}

// bar_row is a screen row, counted from 2, so the highlighted code lies bar_row - 2 places after
// `top`. With Fonts on top and the bar on row 23 that is 21 places further, Windows.
struct MoveCase {
  const char* what;
  const char* start;
  std::vector<KeyStroke> keys;
  const char* top;  // code on the first list row
  int bar_row;
  const char* highlighted;
};

// The test framework builds a new fixture for each test, so every test begins with its own
// directory and context and with no bells counted.
class PickitTest : public ::testing::Test {
 protected:
  // Prepares the files and builds DBTYPES.NTX in work area 2, where recno_of also looks for the
  // types. The name in DATABASE also chooses the index expression, so the two agree on the
  // edition. Closing the indexes and going back to area 1 means that PICKIT is entered from a
  // different area and has to find the types table itself.
  void open(const std::vector<FileType>& types, const std::string& database = "Tarsel",
            bool with_library = false) {
    testing::write_small_catalogue(dir.path(), {});
    testing::write_file_types(dir.path(), types, with_library);
    testing::open_catalogue(*ctx);
    ctx->db.memory().set("DATABASE", tables::Value::text(database));
    ctx->db.select(2);
    ctx->db.build_index(catalogue::types_index(database).expression, "DBTYPES.NTX");
    ctx->db.close_indexes();
    ctx->db.select(1);
  }
  void open_codes(const std::vector<std::string>& codes) { open(reversed_types(codes)); }

  // Searches by record number, so an index that is open does not matter. Gives 0 when no record
  // has the code. The work area is put back afterwards, but the record pointer of area 2 stays
  // where the search ended.
  int recno_of(const std::string& code) {
    const int here = ctx->db.current_area_number();
    ctx->db.select(2);
    int found = 0;
    for (std::uint32_t r = 1; r <= ctx->db.record_count() && !found; ++r) {
      ctx->db.go_to(r);
      // The field comes with its trailing blanks, which the codes in the tests do not have.
      if (util::trim_right(ctx->db.field("TYPE").as_text()) == code) found = static_cast<int>(r);
    }
    ctx->db.select(here);
    return found;
  }

  void type_keys(const std::vector<KeyStroke>& keys) {
    for (const KeyStroke& k : keys) testing::headless(*ctx).press(k);
  }

  // Runs the list on `keys` and stops once they are used up, leaving the
  // screen as the last of them left it.
  void show(const std::string& start, const std::vector<KeyStroke>& keys = {}) {
    int startrec = recno_of(start);
    show_at(startrec, keys);
  }
  // The exception is what ends the run: PICKIT asks for a key after the last one has been taken.
  // `startrec` is a copy, so a new value written to it is lost here; pick hands it back.
  void show_at(int startrec, const std::vector<KeyStroke>& keys) {
    type_keys(keys);
    std::string picked;
    EXPECT_THROW(PICKIT(*ctx, picked, startrec), screen::InputExhausted);
  }

  struct Picked {
    std::string type;
    int startrec;
    int last_key;
  };
  // The keys must include one that closes the list, or InputExhausted leaves this function and
  // fails the test.
  Picked pick(int startrec, const std::vector<KeyStroke>& keys) {
    type_keys(keys);
    // A marker text, which would come back if PICKIT returned without assigning the code.
    std::string picked = "unchanged";
    PICKIT(*ctx, picked, startrec);
    return {picked, startrec, ctx->console.keyboard().last_key()};
  }

  std::string listed(int row) {
    testing::ScreenView screen(*ctx);
    return std::string(util::trim_right(screen.text(row, 2, 18)));
  }
  // The rows of the list area shown in inverse.
  std::vector<int> bar_rows() {
    testing::ScreenView screen(*ctx);
    std::vector<int> rows;
    // Collects every inverse row rather than the first, so a bar left behind on an earlier row
    // makes the comparison with a single row fail. Only column 2, where the codes begin, is
    // sampled.
    for (int r = 2; r <= 23; ++r)
      if (screen.attr(r, 2) == kReverseAttr) rows.push_back(r);
    return rows;
  }
  int bells() { return testing::headless(*ctx).bells(); }

  // Opens on `c.start`, types `c.keys` and checks the list they leave.
  void expect_moves(const MoveCase& c) {
    // The bell count runs on through all the cases of a test, so the difference is what matters.
    const int bells_before = bells();
    show(c.start, c.keys);
    EXPECT_EQ(listed(2), c.top) << c.what;
    EXPECT_EQ(bar_rows(), std::vector<int>{c.bar_row}) << c.what;
    EXPECT_EQ(listed(c.bar_row), c.highlighted) << c.what;
    EXPECT_TRUE(
        testing::ScreenView(*ctx).text_at(2, 28, std::string("Products of type ") + c.highlighted + "."))
        << c.what << ": its definition";
    EXPECT_EQ(bells(), bells_before) << c.what << ": no bell";
  }

  // Must stay ahead of `ctx`, which is built from its path. Members are destroyed in reverse
  // order, so the context goes before the directory.
  testing::TempDir dir;
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
};

TEST_F(PickitTest, DrawsHeadingsFramesAndHelpBox) {
  open_codes(kCodes);
  show("Arcade");
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.matches_golden("pickit_open.txt"));
  // The heading's 20 characters fill columns 1 to 20, so its two ends are sampled, and column 21
  // is the first one outside it.
  EXPECT_TRUE(screen.inverse(0, 1));
  EXPECT_TRUE(screen.inverse(0, 20));
  EXPECT_TRUE(screen.attr_is(0, 21, kHiAttr)) << "between the headings: the clear in HI";
  EXPECT_TRUE(screen.inverse(0, 26));
  EXPECT_TRUE(screen.inverse(0, 79));
  EXPECT_TRUE(screen.attr_is(1, 1, kNormAttr));
  EXPECT_TRUE(screen.attr_is(8, 79, kNormAttr));
  EXPECT_TRUE(screen.attr_is(10, 26, kHiAttr));
  EXPECT_TRUE(screen.attr_is(11, 28, kHiAttr));
  EXPECT_TRUE(screen.attr_is(2, 28, kNormAttr)) << "the definition in NORM";
}

TEST_F(PickitTest, OpensWithTheStartRecordOnTheTopRowHighlighted) {
  open_codes(kCodes);
  for (const std::string start : {"Arcade", "Hobby", "Quiz"}) {
    show(start);
    const auto first = std::find(kCodes.begin(), kCodes.end(), start) - kCodes.begin();
    for (int row = 2; row <= 23; ++row) {
      // Row 2 holds the start record. From Quiz, at position 18 of 27, the nine codes that are
      // left fill rows 2 to 10, and rows 11 to 23 must be blank.
      const std::size_t at = static_cast<std::size_t>(first + row - 2);
      EXPECT_EQ(listed(row), at < kCodes.size() ? kCodes[at] : "") << start << " row " << row;
    }
    EXPECT_EQ(bar_rows(), std::vector<int>{2}) << start;
    testing::ScreenView screen(*ctx);
    EXPECT_TRUE(screen.text_at(2, 28, "Products of type " + start + ".")) << start;
    EXPECT_EQ(bells(), 0);
  }
}

// A start on the last record steps back by one, so a movement case that starts on Windows begins
// with the bar on Video, on row 2.
TEST_F(PickitTest, OpenedOnTheLastRecordShowsTheOneBeforeItHighlightedOnRow2) {
  open_codes(kCodes);
  show("Windows");
  EXPECT_EQ(listed(2), "Video");
  EXPECT_EQ(listed(3), "Windows");
  EXPECT_EQ(listed(4), "");
  EXPECT_EQ(bar_rows(), std::vector<int>{2});
  EXPECT_TRUE(testing::ScreenView(*ctx).text_at(2, 28, "Products of type Video."));
}

TEST_F(PickitTest, KeysMoveTheHighlightAndScrollTheList) {
  open_codes(kCodes);
  // The list has 22 rows for 27 codes. From Arcade, 21 Downs reach row 23 and Sheets; the 22nd
  // scrolls, putting Business on top and Sound at the bottom. A page further would leave only five
  // codes, so PgDn shows the last 22 instead, from Fonts at position 5, with the bar on Windows.
  // In plain byte order graphics would come after Windows, so finding it right below Games shows
  // that case is ignored.
  const MoveCase kCases[] = {
      {"Up on the first record does nothing", "Arcade", {kUp}, "Arcade", 2, "Arcade"},
      {"Down on the last record does nothing", "Windows", {kDown}, "Video", 3, "Windows"},
      {"Down moves the bar one row", "Arcade", {kDown}, "Arcade", 3, "Business"},
      {"Up on the top row scrolls back one", "Hobby", {kUp}, "graphics", 2, "graphics"},
      {"Down to the bottom row", "Arcade", repeated(kDown, 21), "Arcade", 23, "Sheets"},
      {"Down on the bottom row scrolls forward one", "Arcade", repeated(kDown, 22), "Business", 23, "Sound"},
      {"g jumps to the first code not less than G", "Windows", {letter('g')}, "Games", 2, "Games"},
      {"G jumps to the same place", "Windows", {letter('G')}, "Games", 2, "Games"},
      {"a letter ignores the case of the stored codes",
       "Arcade",
       {letter('g'), kDown},
       "Games",
       3,
       "graphics"},
      {"a digit below every code jumps to the first", "Hobby", {letter('5')}, "Arcade", 2, "Arcade"},
      {"PgDn near the end shows the last 22", "Arcade", {kPgDn}, "Fonts", 23, "Windows"},
      {"PgDn from the middle of the page alike", "Arcade", repeated(kDown, 3) + std::vector{kPgDn}, "Fonts",
       23, "Windows"},
      {"PgUp near the top shows the first page", "Hobby", {kDown, kPgUp}, "Arcade", 2, "Arcade"},
      {"Home", "Video", {kHome}, "Arcade", 2, "Arcade"},
      {"End shows the last page", "Arcade", {kEnd}, "Fonts", 23, "Windows"},
      {"other keys do nothing", "Hobby", {kLeft, kF1, letter('!'), letter(' ')}, "Hobby", 2, "Hobby"},
  };
  for (const MoveCase& c : kCases) expect_moves(c);
}

// A page is counted from the top row, not from the bar: PgDn gives C23 both from C01 and from C22
// on the bottom row, and PgUp with C30 on top gives C08 although the bar is on C32. A second PgDn
// would start at C45 and leave rows empty, so the last full page, C29 to C50, is shown with the
// bar at its end.
TEST_F(PickitTest, PagingAFullPageFurther) {
  open_codes(numbered_codes(50));
  const MoveCase kCases[] = {
      {"PgDn shows the next page", "C01", {kPgDn}, "C23", 2, "C23"},
      {"PgDn from the bottom row alike", "C01", repeated(kDown, 21) + std::vector{kPgDn}, "C23", 2, "C23"},
      {"a second PgDn reaches the end", "C01", {kPgDn, kPgDn}, "C29", 23, "C50"},
      {"PgUp shows the page before", "C23", {kPgUp}, "C01", 2, "C01"},
      {"PgUp from the middle of the page", "C30", {kDown, kDown, kPgUp}, "C08", 2, "C08"},
      {"End", "C01", {kEnd}, "C29", 23, "C50"},
      {"Down on the last after End", "C01", {kEnd, kDown}, "C29", 23, "C50"},
      {"Up on the top row after PgDn", "C01", {kPgDn, kUp}, "C22", 2, "C22"},
  };
  for (const MoveCase& c : kCases) expect_moves(c);
}

// In index order the codes are Alpha, Beta, Delta, Epsilon, Gamma. The fifth stands on row 6,
// where PgDn and End leave the bar.
TEST_F(PickitTest, PagingAShortList) {
  open_codes({"Alpha", "Beta", "Gamma", "Delta", "Epsilon"});
  const MoveCase kCases[] = {
      {"PgDn shows them all, bar on the last", "Beta", {kPgDn}, "Alpha", 6, "Gamma"},
      {"End alike", "Alpha", {kEnd}, "Alpha", 6, "Gamma"},
      {"PgUp goes to the first", "Epsilon", {kPgUp}, "Alpha", 2, "Alpha"},
  };
  for (const MoveCase& c : kCases) expect_moves(c);
}

TEST_F(PickitTest, ALetterPastEveryCodeSoundsTheBellAndChangesNothing) {
  open_codes(kCodes);
  show("Hobby", {kDown});
  const std::string before = testing::ScreenView(*ctx).screen_trimmed();
  for (const char c : {'X', 'z'}) {
    const int bells_before = bells();
    // The Up proves that the table position was restored and not just the picture: from Internet
    // on row 3 it must land on Hobby on row 2. The run without it, further down, compares the
    // whole screen.
    show("Hobby", {kDown, letter(c), kUp});
    EXPECT_EQ(bells(), bells_before + 1) << c;
    EXPECT_EQ(listed(2), "Hobby") << c << ": Up moves from where the jump left it, on Internet";
    EXPECT_EQ(bar_rows(), std::vector<int>{2}) << c;
    show("Hobby", {kDown, letter(c)});
    EXPECT_EQ(testing::ScreenView(*ctx).screen_trimmed(), before) << c;
    EXPECT_EQ(bar_rows(), std::vector<int>{3}) << c;
  }
}

// The archive viewer leaves console output off, and the type listing leaves
// its report open as alternate file with the alternate switch on.
TEST_F(PickitTest, TheBellSoundsOnTheTerminalWhateverTheOutputSwitchesLeft) {
  open_codes(kCodes);
  const std::filesystem::path report = dir.path() / "TYPELIST.TXT";
  ASSERT_TRUE(ctx->console.alternate().open_host(report).ok());
  ctx->console.console_on = false;
  ctx->console.alternate_on = true;
  show("Hobby", {letter('Z')});
  EXPECT_EQ(bells(), 1) << "with console output off";
  EXPECT_EQ(listed(2), "Hobby");

  // The report is closed before it is read. Closing leaves the single end-of-file byte 0x1A, so a
  // bell character sent to the file would show up in front of it.
  ASSERT_TRUE(ctx->console.alternate().close().ok());
  EXPECT_EQ(testing::read_file(report), "\x1a") << "nothing of the bell in the open report";
}

TEST_F(PickitTest, DefinitionIsWrappedTo49ColumnsOverFiveRows) {
  const std::string long_text =
      "The quick brown fox jumps over the lazy dog and keeps running far away. Line three\r\n"
      "starts here\r\nfour\r\nfive\r\nsix is not shown";
  open({{"Short", "Brief.", ""}, {"Long", long_text, ""}});
  show("Long");
  testing::ScreenView screen(*ctx);
  const std::string blank(49, ' ');
  // The text up to "and" takes 47 columns and "keeps" would bring it to 53, so the word moves to
  // the next row and two blanks fill the line up to 49.
  EXPECT_TRUE(screen.text_at(2, 28, "The quick brown fox jumps over the lazy dog and  "));
  EXPECT_TRUE(screen.text_at(3, 28, "keeps running far away. Line three" + std::string(15, ' ')));
  EXPECT_TRUE(screen.text_at(4, 28, "starts here"));
  EXPECT_TRUE(screen.text_at(5, 28, "four"));
  EXPECT_TRUE(screen.text_at(6, 28, "five"));
  EXPECT_TRUE(screen.text_at(7, 27, std::string(52, ' '))) << "the sixth line is not shown";

  // Long sorts before Short, so one Down reaches the short definition, which has to wipe all five
  // rows filled by the long one.
  show("Long", {kDown});
  testing::ScreenView after(*ctx);
  EXPECT_TRUE(after.text_at(2, 28, "Brief." + std::string(43, ' ')));
  for (int row = 3; row <= 6; ++row) EXPECT_TRUE(after.text_at(row, 28, blank)) << "row " << row;
}

// If the two early Downs were obeyed, Enter would return Jokes instead of Hobby.
TEST_F(PickitTest, KeysTypedBeforeTheListOpenedAreDiscarded) {
  open_codes(kCodes);
  testing::headless(*ctx).press_ahead(kDown);
  testing::headless(*ctx).press_ahead(kDown);
  const Picked got = pick(recno_of("Hobby"), {kEnter});
  EXPECT_EQ(got.startrec, recno_of("Hobby"));
  EXPECT_EQ(testing::headless(*ctx).keys_discarded(), 2);
}

TEST_F(PickitTest, EnterAndEscBothReturnTheHighlightedCodeAndRecord) {
  open_codes(kCodes);
  struct Case {
    KeyStroke key;
    int last_key;
  };
  for (const Case c : {Case{kEnter, 13}, Case{kEsc, 27}}) {
    const Picked got = pick(recno_of("Hobby"), {kDown, kDown, c.key});
    // TYPE is ten characters wide, so the five letters of Jokes come back with five blanks.
    EXPECT_EQ(got.type, "Jokes     ") << "the code as stored, with its trailing blanks";
    EXPECT_EQ(got.startrec, recno_of("Jokes"));
    EXPECT_EQ(got.last_key, c.last_key);
  }
}

TEST_F(PickitTest, ReturnsOnTheTypesTableWithSoftSeekOffInNormOnTheEmptyFrame) {
  open_codes(kCodes);
  ctx->db.set_softseek(false);
  // PgDn fills all 22 rows first, so the empty rows checked below can only come from clearing the
  // list on the way out.
  pick(recno_of("Hobby"), {kPgDn, kEnter});
  EXPECT_EQ(ctx->db.current_area_number(), 2);
  EXPECT_FALSE(ctx->db.softseek());
  EXPECT_EQ(ctx->console.colors().standard, kNormAttr);
  testing::ScreenView screen(*ctx);
  EXPECT_EQ(bar_rows(), std::vector<int>{});
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(listed(row), "") << row;
  EXPECT_TRUE(screen.text_at(2, 28, std::string(49, ' ')));
  EXPECT_TRUE(screen.text_at(0, 1, "     File Types     "));
  EXPECT_TRUE(screen.text_at(11, 28, "Use arrow keys to highlight the type you"));
}

TEST_F(PickitTest, AnEmptyTableShowsABlankBarAndRingsForEveryLetter) {
  open({});
  // There is no code to look up, so the list is opened on record 1 of a table that has none.
  show_at(1, {kUp, kDown, kHome, kPgUp});
  testing::ScreenView screen(*ctx);
  EXPECT_EQ(bar_rows(), std::vector<int>{2});
  EXPECT_TRUE(screen.text_at(2, 2, std::string(10, ' ')));
  // The bar covers the ten columns 2 to 11, which makes column 12 the first one outside it.
  EXPECT_TRUE(screen.attr_is(2, 12, kNormAttr)) << "the bar is as wide as the TYPE field";
  EXPECT_TRUE(screen.text_at(2, 28, std::string(49, ' ')));
  EXPECT_EQ(bells(), 0);

  show_at(1, {letter('a'), letter('Z'), letter('0')});
  EXPECT_EQ(bells(), 3);

  const Picked got = pick(1, {kEnter});
  EXPECT_EQ(util::trim_right(got.type), "");
  EXPECT_EQ(got.last_key, 13);
}

TEST_F(PickitTest, EndAndPgDnOnAnEmptyTableKeepTheBarOnTheTopRow) {
  open({});
  show_at(1, {kEnd, kPgDn});
  testing::ScreenView screen(*ctx);
  EXPECT_EQ(bar_rows(), std::vector<int>{2});
  // With no records, a bar row worked out as 2 + 0 - 1 would be 1, on top of this frame line.
  EXPECT_TRUE(screen.text_at(1, 1, "╔══════════════════╗")) << "the frame above the list stays whole";
}

TEST_F(PickitTest, CombinedEditionLeadsKeyAndDefinitionWithTheLibrary) {
  const std::vector<FileType> types = {{"Games", "Games to play.", "ALPHA"},
                                       {"Business", "Office work.", "BETA"},
                                       {"Zip", "Packers.", "ALPHA"},
                                       {"Arcade", "Fast games.", "BETA"}};
  // The index order is ALPHA Games, ALPHA Zip, BETA Arcade, BETA Business. Sorted by type alone,
  // Zip would be last and Arcade first, so the rows checked below show that the library leads the
  // key.
  open(types, "OMNIBUS CD", true);
  show("Games");
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(2, 28, "ALPHA:  Games to play."));
  EXPECT_EQ(listed(3), "Zip") << "types within their library";
  EXPECT_EQ(listed(4), "Arcade");

  show("Games", {letter('b')});
  EXPECT_EQ(listed(2), "Arcade") << "the letter is sought against the library";
  EXPECT_TRUE(testing::ScreenView(*ctx).text_at(2, 28, "BETA:  Fast games."));

  const int bells_before = bells();
  show("Games", {letter('Z')});
  EXPECT_EQ(bells(), bells_before + 1) << "no library at or after Z, though a type Zip exists";
}

// The name in DATABASE decides the edition; a LIBRARY field in the table is not enough to bring
// the prefix in.
TEST_F(PickitTest, ThisEditionShowsTheDefinitionAloneEvenWithALibraryField) {
  open({{"Games", "Games to play.", "ALPHA"}}, "Tarsel", true);
  show("Games");
  EXPECT_TRUE(testing::ScreenView(*ctx).text_at(2, 28, "Games to play."));
}

}  // namespace
}  // namespace tarsel::screens
