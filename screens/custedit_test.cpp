/*
 * Drives CUSTEDIT with queued keys on a recording terminal and checks the screen, the texts shown
 * on the way and the record the table ends on. A test opens a catalogue of its own products and
 * then runs the screen one or more times on the same context, so each run starts where the last
 * one left the table. A run whose keys give out stops in the middle of the session, which leaves
 * the screen as the user would see it at that moment.
 */
#include "screens/custedit.h"

#include <gtest/gtest.h>

#include "services/screen/keyboard.h"
#include "services/tables/table_writer.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screens {
namespace {
using testing::Product;

// The high digit is the background and the low digit the foreground: 0x17 is white (7) on blue
// (1).
constexpr std::uint8_t kNorm = 0x17;     // w/b
constexpr std::uint8_t kHi = 0x1E;       // +gr/b
constexpr std::uint8_t kReverse = 0x70;  // n/w, also the input fields
// The keys are given as one-byte codes so that they can be joined with letters into the string
// passed to run().
constexpr char kPgDn = 3, kPgUp = 18, kHome = 1, kEnd = 6, kEsc = 27, kDown = 24;

// Fills the fields so that each row of the screen has something to show. The description has 106
// characters and wraps into two lines, which leaves two of its four rows to be padded.
Product full_product() {
  return {.name = "Chess Master",
          .vendor = "Valley Soft",
          .catname = "CHESSM",
          .type = "Shareware",
          .reldate = "19940315",
          .adddate = "20261201",
          .goodaddres = "N",
          .description =
              "A chess program with twelve levels of play. It shows the board in colour and keeps a "
              "record of every game.",
          .advert = "Registered users get the opening book.",
          .address1 = "12 Hill Street",
          .address2 = "Suite 4",
          .address3 = "Springfield",
          .country = "USA",
          .phones = "+1 555 010 4477",
          .web = "www.valleysoft.example.com",
          .price = "$15.95",
          .filesize = 123456};
}

// Holds the catalogue directory, the context and its terminal. Since open() makes a new context,
// it must also fetch the terminal again; the old pointer belongs to the context before. The
// directory is declared first and so outlives the context.
class CusteditTest : public ::testing::Test {
 protected:
  void open(const std::vector<Product>& products) {
    testing::write_small_catalogue(dir_.path(), products);
    ctx_ = testing::make_test_context(dir_.path());
    term_ = &testing::use_recording_terminal(*ctx_);
    testing::open_catalogue(*ctx_);
  }
  // Runs the screen with these keys; the session ends where the keys do.
  void run(std::string_view keys) {
    term_->type(keys);
    try {
      CUSTEDIT(*ctx_);
      returned_ = true;
    } catch (const screen::InputExhausted&) {
      returned_ = false;
    }
  }
  // NAME is 31 wide and starts after "Name" and one blank, at column 3 + 4 + 1 = 8.
  std::string name_shown() { return testing::ScreenView(*ctx_).text(2, 8, 31); }
  std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

  testing::TempDir dir_;
  std::unique_ptr<Context> ctx_;
  testing::RecordingTerminal* term_ = nullptr;
  bool returned_ = false;
};

TEST_F(CusteditTest, DrawsTheRecordRowByRow) {
  open({full_product()});
  run("");
  EXPECT_FALSE(returned_);
  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.matches_golden("custedit_record.txt"));
  EXPECT_TRUE(screen.attr_is(0, 18, kHi));  // " TITLE, notice " of 43 characters, centred
  EXPECT_TRUE(screen.attr_is(0, 17, kNorm));
  EXPECT_TRUE(screen.attr_is(2, 3, kNorm));  // label
  EXPECT_TRUE(screen.inverse(2, 8));         // NAME as an input field
  EXPECT_TRUE(screen.inverse(2, 38));        // ... at its full width of 31
  EXPECT_TRUE(screen.attr_is(2, 39, kNorm));
  // NAME ends at column 38, "Filename" takes 40 to 47, and the archive name starts at 49.
  EXPECT_TRUE(screen.text_at(2, 49, "CHESSM.zip  "));
  EXPECT_TRUE(screen.text_at(2, 71, "03/15/94"));
  EXPECT_TRUE(screen.text_at(3, 11, "Valley Soft"));
  EXPECT_TRUE(screen.text_at(4, 42, "Last known data for vendor   "));
  EXPECT_TRUE(screen.attr_is(4, 42, kNorm));
  EXPECT_TRUE(screen.text_at(9, 46, "  123456"));  // numbers right-aligned in their width
  EXPECT_TRUE(screen.attr_is(10, 3, kReverse));
  // The last of the 74 columns is 3 + 74 - 1 = 76.
  EXPECT_TRUE(screen.attr_is(13, 76, kReverse));  // description rows are 74 wide
  EXPECT_TRUE(screen.attr_is(13, 77, kNorm));
  EXPECT_TRUE(screen.attr_is(14, 20, kHi));
  EXPECT_TRUE(screen.attr_is(15, 3, kReverse));
  EXPECT_TRUE(screen.attr_is(23, 1, kReverse));
  EXPECT_TRUE(screen.attr_is(23, 77, kReverse));  // the key line's trailing blank
}

TEST_F(CusteditTest, AFieldTheCatalogueLacksShowsAsBlanks) {
  open({full_product()});
  // The table is written again without the field and then opened again in work area 1, so that the
  // database works with the new structure.
  testing::write_products(dir_.path(), {full_product()}, "TARSEL", {"FILESIZE"});
  ctx_->db.select(1);
  ctx_->db.use("TARSEL.DBF", "DBUTIL");
  run("");
  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.text_at(9, 36, "File size "));
  EXPECT_EQ(trimmed(screen.text(9, 36, 42)), "File size") << "no F for the missing field";
}

TEST_F(CusteditTest, AProductNotOnTheDiscShowsTheNoteInTheFilenamePlace) {
  Product p = full_product();
  p.catname = "";
  p.advert = "   ";
  open({p});
  // Both forms of V are ignored for want of an archive and z has no meaning, so the record is
  // drawn again each time until the keys give out.
  run("vVz");
  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.text_at(2, 40, "Product not on disc   Released 03/15/94"));
  // The advert of three blanks counts as none, so neither heading nor text appears on rows 14 to
  // 22.
  for (int row = 14; row <= 22; ++row) EXPECT_TRUE(screen.text_at(row, 1, std::string(78, ' '))) << row;
  EXPECT_FALSE(returned_);
}

TEST_F(CusteditTest, AddressRemarksFollowTheFirstCharacterInUpperCaseOnly) {
  struct Case {
    const char* good;
    const char* remark;
  } const kCases[] = {
      {"Y", "                             "}, {"N", "Last known data for vendor   "},
      {"M", "Moved, no forwarding address "}, {"U", "Vendor unknown to Post Office"},
      {"n", "                             "}, {" ", "                             "},
  };
  std::vector<Product> products;
  for (const Case& c : kCases)
    products.push_back({.name = std::string("Addr ") + c.good, .goodaddres = c.good});
  products.push_back({.name = "before"});  // a remark left by the record before is overwritten
  products.front().goodaddres = "Y";
  open(products);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    // Record numbers start at 1, so case 0 is record 1. The empty run draws that record once and
    // stops at the first wait for a key.
    ctx_->db.go_to(static_cast<std::uint32_t>(i + 1));
    run("");
    EXPECT_TRUE(testing::ScreenView(*ctx_).text_at(4, 42, kCases[i].remark)) << '"' << kCases[i].good << '"';
  }
}

TEST_F(CusteditTest, NextOnTheLastEntryTellsSoAndStaysThere) {
  open({{.name = "first"}, {.name = "last"}});
  // N steps past the last entry and the keys give out while the message waits for an answer, so
  // the message is still on the screen.
  run(std::string{kEnd} + "N");
  EXPECT_FALSE(returned_);
  EXPECT_TRUE(term_->was_shown(23, 1, "Searching for next entry...", kReverse));
  testing::ScreenView screen(*ctx_);
  // The message has 50 characters and 28 blanks fill the rest of the 78 columns inside the frame,
  // so nothing of the search text remains.
  EXPECT_TRUE(screen.row_reads(
      23, "\u2551Last matching entry. Strike any key to continue..." + std::string(28, ' ') + "\u2551"));
  EXPECT_TRUE(screen.attr_is(23, 1, kNorm));

  term_->forget();
  ctx_->db.go_top();  // the session above ended while the table stood past its end
  // The q answers the message. The table then steps back to record 2, and the redrawn screen has
  // its key line again.
  run(std::string{kEnd} + "nq");
  EXPECT_EQ(trimmed(name_shown()), "last");
  EXPECT_EQ(ctx_->db.recno(), 2u);
  EXPECT_TRUE(testing::ScreenView(*ctx_).text_at(23, 1, std::string(kKeyLine)));
}

// Had the n been kept, it would have moved the table to "second" before x left the screen.
TEST_F(CusteditTest, KeysTypedAheadOfTheCommandReadAreDiscarded) {
  open({{.name = "first"}, {.name = "second"}});
  term_->type_ahead("n");  // typed while the record was drawn
  run("x");
  EXPECT_TRUE(returned_);
  EXPECT_EQ(trimmed(name_shown()), "first");
  EXPECT_EQ(term_->keys_discarded(), 1);
}

// The message waits without dropping earlier keys, so q answers it and x is left for the next
// command. If q were dropped, x would answer the message and the run would end for want of keys.
TEST_F(CusteditTest, LastMatchingEntryTakesAKeyTypedEarlier) {
  open({{.name = "first"}, {.name = "last"}});
  term_->type(std::string{kEnd} + "n");
  term_->type_ahead("q");  // typed before the message came up: it answers the message
  run("x");
  EXPECT_TRUE(returned_) << "x was taken by the message instead of leaving the screen";
  EXPECT_EQ(term_->keys_discarded(), 0);
  EXPECT_EQ(ctx_->db.recno(), 2u);
}

TEST_F(CusteditTest, PreviousOnTheFirstEntryShowsItAgainWithoutAMessage) {
  open({{.name = "first"}, {.name = "second"}});
  run(std::string{kPgDn} + kPgUp + "P");
  // The second step back finds the first entry again and draws the same name, for which the list
  // has no fourth item.
  EXPECT_EQ(term_->texts_at(2, 8, 6), (std::vector<std::string>{"first ", "second", "first "}));
  EXPECT_TRUE(term_->was_shown(23, 1, "Searching for previous entry...", kReverse));
  EXPECT_FALSE(term_->was_shown(23, 1, "Last matching entry."));
  EXPECT_EQ(trimmed(name_shown()), "first");
  EXPECT_TRUE(ctx_->db.bof());
}

TEST_F(CusteditTest, EnteredAtTheEndOfTheTableItClearsAndReturns) {
  open({{.name = "only"}});
  ctx_->db.skip(1);
  ASSERT_TRUE(ctx_->db.eof());
  term_->type("x");
  CUSTEDIT(*ctx_);
  // An empty screen is 25 empty rows joined by 24 line ends.
  EXPECT_EQ(testing::ScreenView(*ctx_).screen_trimmed(), std::string(24, '\n'));
  // The x is still waiting, which shows that no key was read.
  EXPECT_EQ(testing::headless(*ctx_).keys_left(), 1u);
}

TEST_F(CusteditTest, LeavingKeepsTheTableOnTheEntryShownLast) {
  for (char leave : {'X', 'x', kEsc}) {
    // Each way of leaving gets a fresh catalogue, so the two steps always lead from record 1 to
    // record 3.
    open({{.name = "a"}, {.name = "b"}, {.name = "c"}});
    run(std::string("n") + kDown + leave);
    EXPECT_TRUE(returned_) << int(leave);
    EXPECT_EQ(ctx_->db.recno(), 3u) << int(leave);
  }
}

TEST_F(CusteditTest, HomeAndEndStayWithinTheFilter) {
  open(
      {{.name = "red one"}, {.name = "blue"}, {.name = "red two"}, {.name = "red three"}, {.name = "green"}});
  ctx_->db.memory().set("TEXT", tables::Value::text("RED"));
  // Keeps the names that contain RED once in capitals, which are records 1, 3 and 4. End must
  // therefore stop at "red three", although "green" is the last record.
  ctx_->db.set_filter("text$uppe(name)");
  ctx_->db.go_top();
  run(std::string{kEnd});
  EXPECT_EQ(trimmed(name_shown()), "red three");
  run(std::string{kHome});
  EXPECT_EQ(trimmed(name_shown()), "red one");
  ctx_->db.set_filter("");
  run(std::string{kEnd});
  EXPECT_EQ(trimmed(name_shown()), "green");
}

TEST_F(CusteditTest, AShortDescriptionBlanksTheRowsTheLongOneUsed) {
  Product longer = full_product();
  // 300 characters are more than the 4 x 74 = 296 the description area holds, so the first record
  // leaves no row of it free.
  longer.description = std::string(300, 'x');
  open({longer, {.name = "short", .description = "One line."}});
  run("n");
  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.text_at(10, 3, "One line. "));
  for (int row = 11; row <= 13; ++row) {
    EXPECT_TRUE(screen.text_at(row, 3, std::string(74, ' '))) << row;
    EXPECT_TRUE(screen.inverse(row, 3)) << row;
  }
}

TEST_F(CusteditTest, MoreInfoShowsTheWholeTextReadOnly) {
  Product p = full_product();
  std::string advert;
  // Twelve lines do not fit into the eight rows 15 to 22, so the last one can be seen only by
  // paging within the window.
  for (int i = 1; i <= 12; ++i) advert += "Line " + std::to_string(i) + " of the information.\r\n";
  p.advert = advert;
  open({p});
  // The keys give out inside the window, so the screen checked below still shows it, paged down to
  // its end.
  run(std::string("M") + kPgDn);
  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.text_at(22, 3, "Line 12 of the information."));
  EXPECT_TRUE(screen.inverse(22, 3));
  run(std::string("m") + kEsc);  // Esc closes the window, the screen is drawn again
  EXPECT_TRUE(testing::ScreenView(*ctx_).text_at(15, 3, "Line 1 of the information."));
  EXPECT_EQ(ctx_->db.field("ADVERT").as_text(), advert);
}

// A combined catalogue: products carry LIBRARY; VENDOR is narrower so that
// row 3 fits inside the frame.
void write_combined_catalogue(const std::filesystem::path& dir, const Product& product,
                              const std::string& library) {
  std::vector<tables::DbfField> fields = generator::catalogue_fields();
  for (tables::DbfField& f : fields)
    if (f.name == "VENDOR") f.length = 20;
  fields.push_back({"LIBRARY", 'C', 8, 0, 0});
  tables::TableWriter w;
  ASSERT_TRUE(w.create(dir / "TARSEL.DBF", fields, *tables::Date::from_ymd(2026, 12, 1)).ok());
  // The values are set first and add_record() then takes them as one record, so LIBRARY must be
  // set before it.
  generator::set_product(w, product);
  w.set("LIBRARY", tables::Value::text(library));
  w.add_record();
  ASSERT_TRUE(w.finish().ok());
}

TEST_F(CusteditTest, CombinedEditionEndsTheVendorRowWithTheLibrary) {
  // Writes the catalogue without products first; the product table is then replaced by the one
  // with LIBRARY. The steps of open() are repeated by hand because open() would write the plain
  // field list.
  testing::write_small_catalogue(dir_.path(), {});
  write_combined_catalogue(dir_.path(), full_product(), "GAMES");
  ctx_ = testing::make_test_context(dir_.path());
  term_ = &testing::use_recording_terminal(*ctx_);
  testing::open_catalogue(*ctx_);
  for (const char* database : {"OMNIBUS", "Tarsel"}) {
    // The table has LIBRARY in both rounds; the DATABASE setting alone decides whether it is
    // shown.
    ctx_->db.memory().set("DATABASE", tables::Value::text(database));
    run("");
    testing::ScreenView screen(*ctx_);
    const std::string row3 = "Vendor  Valley Soft          Entry last updated 12/01/26";
    if (std::string_view(database) == "OMNIBUS") {
      EXPECT_TRUE(screen.text_at(3, 3, row3 + " Library GAMES   ")) << screen.row(3);
      EXPECT_TRUE(screen.attr_is(3, 60, kNorm));
      EXPECT_TRUE(screen.inverse(3, 68));
      EXPECT_TRUE(screen.inverse(3, 75)) << "LIBRARY at its full width";
    } else {
      // The row's text ends at column 58, and the 20 blanks up to column 78 show that no library
      // is left from the round before.
      EXPECT_TRUE(screen.row_reads(3, "\u2551  " + row3 + std::string(20, ' ') + "\u2551")) << screen.row(3);
    }
  }
}

TEST(ArchiveNameTest, ShownInTwelveColumnsAndFiledInUpperCase) {
  EXPECT_EQ(shown_archive_name("ABC     "), "ABC.zip     ");
  // Eight characters and ".zip" make exactly 12, so all the added blanks are cut off.
  EXPECT_EQ(shown_archive_name("ABCDEFGH"), "ABCDEFGH.zip");
  EXPECT_EQ(archive_file_name("abc     "), "abc.ZIP");
}

}  // namespace
}  // namespace tarsel::screens
