/*
 * Queues keystrokes on a headless terminal, runs read_fields over fields bound to variables, and
 * checks what those variables hold afterwards. The keys are queued before the read starts, because
 * read_fields returns only when the last field is left or Esc ends it. When the queue runs dry
 * during a read, InputExhausted is thrown, and the tests use this to show that the user is still
 * held in a field. The throw skips the discard_fields call at the end of read_fields, so tests
 * that go on after it empty the pending list themselves.
 */
#include "services/screen/read_fields.h"

#include <gtest/gtest.h>

#include "tests/support/fake_scope.h"
#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screen {
namespace {

using tables::Value;
namespace s = platform::scan;

class ReadFieldsTest : public ::testing::Test {
 protected:
  // Two-digit years are read relative to the current year, so it is fixed here to keep the date
  // tests independent of the day they run.
  ReadFieldsTest() { console.set_current_year(2026); }
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  // The result of find is dereferenced unchecked, so the variable must exist, normally through an
  // earlier get.
  const Value& memory(std::string_view name) { return *scope.memory().find(name); }
  // Sets the variable before declaring the field, because memory_field builds the field from the
  // variable of that name. The length of the initial text is also the width of the field, which
  // decides when typing fills it.
  void get(int row, int col, std::string_view name, Value initial, std::string picture = {},
           std::string check = {}) {
    scope.memory().set(name, std::move(initial));
    console.declare_field(row, col, memory_field(scope.memory(), name, std::move(picture), std::move(check)));
  }

  testing::TempDir dir;
  // The order of these members matters: the context needs the folder, and the console reference
  // needs the context.
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  Console& console = ctx->console;
  testing::FakeScope scope;
};

TEST_F(ReadFieldsTest, TypedCharactersOverwriteAndEnterLeavesTheField) {
  get(2, 10, "MNAME", Value::text("abcdef"));
  // X and Y replace "ab" and the cursor stops at the third column, so "cdef" stays and Enter is
  // needed to leave.
  keys().type("XY\r");
  EXPECT_TRUE(read_fields(console, scope));
  EXPECT_EQ(memory("MNAME").as_text(), "XYcdef");
  EXPECT_EQ(console.keyboard().last_key(), 13);
  EXPECT_TRUE(console.fields().empty()) << "the pending list is empty after the read";
}

TEST_F(ReadFieldsTest, PictureTurnsLettersToUpperCase) {
  get(2, 10, "MNAME", Value::text("     "), "@!");
  keys().type("ab1\r");
  read_fields(console, scope);
  EXPECT_EQ(memory("MNAME").as_text(), "AB1  ");
}

TEST_F(ReadFieldsTest, TypingTheLastCharacterLeavesForTheNextField) {
  get(1, 0, "A", Value::text("  "));
  get(2, 0, "B", Value::text("   "));
  // "x" and "y" fill the two columns of A, which leaves it without Enter. "z" then lands in B,
  // where two columns are still free, so the final Enter ends the read.
  keys().type("xyz\r");
  read_fields(console, scope);
  EXPECT_EQ(memory("A").as_text(), "xy");
  EXPECT_EQ(memory("B").as_text(), "z  ");
}

TEST_F(ReadFieldsTest, EditingKeys) {
  struct Case {
    const char* what;
    std::vector<platform::KeyStroke> keys;
    const char* expected;
  };
  // A stroke is a character and a scan code. Cursor keys carry character 0 and are known by their
  // scan code, while Ctrl+Y and Ctrl+U are known by their control character alone.
  const platform::KeyStroke enter{13, s::kEnter}, left{0, s::kLeft}, right{0, s::kRight}, home{0, s::kHome},
      end{0, s::kEnd}, ins{0, s::kIns}, del{0, s::kDel}, bs{8, s::kBackspace}, ctrl_y{25, 0},
      ctrl_u{21, 0};
  auto ch = [](char c) { return platform::KeyStroke{static_cast<std::uint8_t>(c), 0}; };
  // In the Backspace row two Rights put the cursor on "c", so "b" goes and the rest moves left,
  // with a blank filling the end. In the Ctrl+U row the cursor also returns to the start: one
  // Right then puts Z in the second column.
  const Case kCases[] = {
      {"Ins inserts and pushes the rest right", {ins, ch('X'), enter}, "Xabcd "},
      {"Del removes and pulls the rest left", {del, enter}, "bcd   "},
      {"Backspace removes the character before", {right, right, bs, enter}, "acd   "},
      {"End goes after the last character", {end, ch('!'), enter}, "abcd! "},
      {"Home after End", {end, home, ch('Z'), enter}, "Zbcd  "},
      {"Left and Right", {right, right, left, ch('Q'), enter}, "aQcd  "},
      {"Ctrl+Y clears from the cursor to the end", {right, ch('X'), ctrl_y, enter}, "aX    "},
      {"Ctrl+U brings back the value the field had", {ch('X'), ch('Y'), ctrl_u, right, ch('Z'), enter},
       "aZcd  "},
      {"Ins a second time overwrites again", {ins, ch('X'), ins, ch('Y'), enter}, "XYbcd "},
  };
  // Each row declares F afresh with the same value; the read before it has emptied the pending
  // list, so one field is pending at a time.
  for (const Case& c : kCases) {
    get(0, 0, "F", Value::text("abcd  "));
    for (const platform::KeyStroke& k : c.keys) keys().press(k);
    read_fields(console, scope);
    EXPECT_EQ(memory("F").as_text(), c.expected) << c.what;
  }
}

TEST_F(ReadFieldsTest, ARememberedLocationIsReplacedByTypingAndCtrlY) {
  get(5, 1, "DEFZIP", Value::text("/TMP/UX/COPYOUT     "));
  // The four characters overwrite "/TMP" and leave the cursor on the next slash, from where Ctrl+Y
  // blanks the rest. The value keeps its full width.
  keys().type("/tmp");
  keys().press(platform::KeyStroke{25, 0});
  keys().type("\r");
  EXPECT_TRUE(read_fields(console, scope));
  EXPECT_EQ(memory("DEFZIP").as_text(), "/tmp                ");
}

TEST_F(ReadFieldsTest, EveryCharacterOfTheCodePageCanBeTyped) {
  // é, α (byte E0h, which the keyboard also uses to mark the grey cursor
  // keys when a scan code comes with it), the double corner 200 and ÿ.
  get(2, 10, "MNAME", Value::text("     "));
  keys().type("\x82\xE0\xC8\xFF\r");
  EXPECT_TRUE(read_fields(console, scope));
  EXPECT_EQ(memory("MNAME").as_text(), "\x82\xE0\xC8\xFF ");
}

TEST_F(ReadFieldsTest, FalseCheckKeepsTheCursorInTheFieldUntilAValidValue) {
  get(3, 5, "MCODE", Value::text("   "), "", "MCODE <> \"   \"");
  get(4, 5, "MNEXT", Value::text(" "));
  // Enter is sent once by its scan code and once as a character, and the check must refuse both.
  keys().press_scan(s::kEnter);  // refused: still blank
  keys().type("\r");             // refused again
  EXPECT_THROW(read_fields(console, scope), InputExhausted);
  EXPECT_TRUE(testing::ScreenView(*ctx).cursor_at(3, 5)) << "the cursor stays in the checked field";
  EXPECT_EQ(memory("MCODE").as_text(), "   ") << "the refused value is not kept";

  // The exception left both fields pending; without this the next read would start with the old
  // ones.
  console.discard_fields();
  get(3, 5, "MCODE", Value::text("   "), "", "MCODE <> \"   \"");
  get(4, 5, "MNEXT", Value::text(" "));
  // The first Enter is refused on the blank value, "AB" with Enter passes the check, and "q" fills
  // the one column of MNEXT, which ends the read.
  keys().type("\rAB\rq");
  EXPECT_TRUE(read_fields(console, scope));
  EXPECT_EQ(memory("MCODE").as_text(), "AB ");
  EXPECT_EQ(memory("MNEXT").as_text(), "q");
}

TEST_F(ReadFieldsTest, EscEndsTheReadAndKeepsTheValue) {
  get(1, 0, "A", Value::text("old"));
  get(2, 0, "B", Value::text("old"));
  keys().type("new\x1b");  // "new" fills A and leaves it; Esc in B
  EXPECT_FALSE(read_fields(console, scope));
  EXPECT_EQ(memory("A").as_text(), "new");
  EXPECT_EQ(memory("B").as_text(), "old");
  EXPECT_EQ(console.keyboard().last_key(), 27);
  EXPECT_TRUE(console.fields().empty());

  get(1, 0, "C", Value::text("keep"));
  // Two characters do not fill the four columns, so Esc arrives while the edit is still only in
  // the editor.
  keys().type("XX\x1b");
  read_fields(console, scope);
  EXPECT_EQ(memory("C").as_text(), "keep") << "Esc does not store the edit of the current field";
}

TEST_F(ReadFieldsTest, CursorAndPagingKeysNeverLeaveAField) {
  // Down, Up, Tab, PgUp, PgDn and Ctrl+W as grey keys, and the control
  // letters that give the same codes (Ctrl+X, Ctrl+E, Ctrl+R, Ctrl+C).
  const platform::KeyStroke kKeys[] = {{0, s::kDown}, {0, s::kUp},   {9, 0},  {0, s::kPgUp},
                                       {0, s::kPgDn}, {23, 0},       {24, 0}, {5, 0},
                                       {18, 0},       {3, 0},        {0, s::kCtrlEnd}};
  for (const platform::KeyStroke& k : kKeys) {
    get(1, 0, "A", Value::text("R"));
    get(2, 0, "B", Value::text("b"));
    // Each key is the only one queued, so the read must run out of input with the cursor still in
    // A. A is one column wide, so a key taken as a character would fill it and move the cursor to
    // B.
    keys().press(k);
    EXPECT_THROW(read_fields(console, scope), InputExhausted) << int(k.ascii) << "/" << int(k.scan);
    EXPECT_TRUE(testing::ScreenView(*ctx).cursor_at(1, 0)) << int(k.ascii) << "/" << int(k.scan);
    console.discard_fields();
  }
}

TEST_F(ReadFieldsTest, DateFieldKeepsItsSlashesAndReadsTheTwoDigitYearWindow) {
  get(5, 0, "MDATE", Value::date(tables::Date()));
  {
    // The field is looked at before any read: declaring it already draws it, in inverse.
    testing::ScreenView screen(*ctx);
    EXPECT_TRUE(screen.text_at(5, 0, "  /  /  "));
    EXPECT_TRUE(screen.inverse(5, 0));
  }
  // Six digits are enough because the cursor passes over the slashes, giving 06/25/26 with the
  // month first.
  keys().type("062526");  // fills the last position and leaves
  read_fields(console, scope);
  EXPECT_EQ(memory("MDATE").as_date(), *tables::Date::from_ymd(2026, 6, 25));

  get(5, 0, "MDATE", Value::date(tables::Date()));
  // 99 falls in the last century, while 26 above was taken as 2026.
  keys().type("123199");
  read_fields(console, scope);
  EXPECT_EQ(memory("MDATE").as_date(), *tables::Date::from_ymd(1999, 12, 31));
}

TEST_F(ReadFieldsTest, ImpossibleDateCannotLeaveTheFieldButABlankOneCan) {
  get(5, 0, "MDATE", Value::date(*tables::Date::from_ymd(2026, 1, 2)));
  keys().type("1340");  // 13/40/26: impossible
  keys().type("\r");
  EXPECT_THROW(read_fields(console, scope), InputExhausted);
  // An impossible date gives no value at all, so the variable was never written during the read.
  EXPECT_EQ(memory("MDATE").as_date(), *tables::Date::from_ymd(2026, 1, 2));

  console.discard_fields();
  get(5, 0, "MDATE", Value::date(*tables::Date::from_ymd(2026, 1, 2)));
  // Six blanks cover the six digits, and the last one leaves the field without Enter. A blank date
  // counts as a value, unlike an impossible one.
  keys().type("      ");  // blanks every digit
  EXPECT_TRUE(read_fields(console, scope));
  EXPECT_TRUE(memory("MDATE").as_date().blank());
}

TEST_F(ReadFieldsTest, NumberFieldReadsBackAsANumberInItsWidth) {
  get(6, 0, "MQTY", Value::number(5, 4, 0));
  // The number is edited in its 4 columns, so these four characters fill the field and leave it.
  keys().type("  42");
  read_fields(console, scope);
  EXPECT_EQ(memory("MQTY").as_double(), 42);
  EXPECT_EQ(memory("MQTY").as_number().width, 4);
}

}  // namespace
}  // namespace tarsel::screen
