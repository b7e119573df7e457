/*
 * Drives a Console inside a test context and reads the results back from the cells, from files in
 * a temporary directory and from the headless terminal. The tests cover positioned output, clears,
 * frames, saved screens, line output with its switches, the keyboard and the pending fields. Drive
 * C: of the context leads to the temporary directory, so a file opened as C:\REPORT is read back
 * from there.
 */
#include "services/screen/console.h"

#include <gtest/gtest.h>

#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screen {
namespace {

using tables::Value;
using testing::ScreenView;

class ConsoleTest : public ::testing::Test {
 protected:
  // The order of these members matters: the context is built from dir, and console refers into the
  // context. Destruction runs backwards, so the context and its open files end before the
  // directory object does.
  testing::TempDir dir;
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  Console& console = ctx->console;
};

TEST_F(ConsoleTest, ValuesAreWrittenAtThePositionAndTheCursorFollows) {
  // Five characters from column 3 leave the cursor at column 8.
  console.say(2, 3, "Name:");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.col(), 8);
  console.say(3, 0, Value::number(3.5, 8, 2));
  console.say(4, 0, Value::date(*tables::Date::from_ymd(2026, 12, 22)));
  // A date without a day still takes its eight columns, with blanks around the slashes.
  console.say(5, 0, Value::date(tables::Date()));
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(2, "   Name:"));
  EXPECT_TRUE(screen.row_reads(3, "    3.50"));
  EXPECT_TRUE(screen.row_reads(4, "12/22/26"));
  EXPECT_TRUE(screen.text_at(5, 0, "  /  /  "));
  EXPECT_TRUE(screen.attr_is(2, 3, 0x07));
}

TEST_F(ConsoleTest, TextIsWrittenInTheStandardColourAndCutAtTheRightEdge) {
  console.set_color("+gr/b");
  // Columns 76 to 79 take "abcd"; "ef" is dropped and must not turn up on row 1.
  console.say(0, 76, "abcdef");
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(0, 76, "abcd"));
  EXPECT_TRUE(screen.attr_is(0, 79, 0x1E));
  EXPECT_TRUE(screen.row_reads(1, ""));
}

TEST_F(ConsoleTest, PositionOnlyOutputAtColumnZeroClearsTheWholeRow) {
  console.say(7, 0, std::string(80, 'x'));
  console.position(7, 0);
  console.say(8, 0, "keep");
  // Clearing starts at the given column itself, so only columns 0 and 1 of "keep" remain.
  console.position(8, 2);
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(7, ""));
  EXPECT_TRUE(screen.row_reads(8, "ke"));
  EXPECT_TRUE(screen.cursor_at(8, 2));
}

TEST_F(ConsoleTest, Clears) {
  for (int r = 0; r < 25; ++r) console.say(r, 0, std::string(80, '#'));
  // Both ends of the rectangle belong to it: columns 1 to 3 go blank between the marks in columns
  // 0 and 4.
  console.clear_rect(1, 1, 2, 3);
  console.clear_to_end_of_line(5, 70);
  console.clear_to_end_of_screen(20, 40);
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(1, 0, "#   #"));
  EXPECT_TRUE(screen.text_at(2, 0, "#   #"));
  EXPECT_EQ(screen.row_trimmed(5), std::string(70, '#'));
  EXPECT_EQ(screen.row_trimmed(20), std::string(40, '#'));
  EXPECT_TRUE(screen.row_reads(21, ""));
  EXPECT_TRUE(screen.row_reads(24, ""));
  // The field is declared only now so that the clear has something to discard.
  console.declare_field(3, 3, display_field(Value::text("abc")));
  console.clear();
  EXPECT_TRUE(console.fields().empty()) << "clearing the screen discards the pending fields";
  EXPECT_EQ(console.row(), 0);
  EXPECT_EQ(console.col(), 0);
}

TEST_F(ConsoleTest, FramesWithAndWithoutFill) {
  // The text is written before the frame, so finding it afterwards proves that the frame left the
  // inside alone.
  console.say(2, 2, "inside");
  console.frame(1, 1, 3, 10, true);
  console.box(5, 0, 8, 4, std::string(kSingleFrame) + "\xB0");
  ScreenView screen(*ctx);
  // The expected rows are Unicode text, while the cells hold code page 437 bytes.
  EXPECT_TRUE(screen.row_reads(1, " ╔════════╗"));
  EXPECT_TRUE(screen.row_reads(2, " ║inside  ║")) << "without a ninth character the inside stays";
  EXPECT_TRUE(screen.row_reads(3, " ╚════════╝"));
  EXPECT_TRUE(screen.row_reads(5, "┌───┐"));
  EXPECT_TRUE(screen.row_reads(6, "│░░░│"));
  EXPECT_TRUE(screen.row_reads(8, "└───┘"));
}

TEST_F(ConsoleTest, SavedScreenComesBackFromTheValueAndFromTheSlot) {
  console.set_color("w/b");
  console.say(0, 0, "first");
  const Value saved = console.save_screen();
  // 80 x 25 cells at two bytes each make 4000 bytes.
  ASSERT_EQ(saved.as_text().size(), 4000u);
  console.save_to_slot();
  console.clear();
  console.restore_screen(saved);
  EXPECT_TRUE(ScreenView(*ctx).text_at(0, 0, "first"));
  EXPECT_TRUE(ScreenView(*ctx).attr_is(0, 0, 0x17));
  // The second clear removes what the value brought back, so the text found next can come only
  // from the slot.
  console.clear();
  console.restore_from_slot();
  EXPECT_TRUE(ScreenView(*ctx).text_at(0, 0, "first"));
  // A text of the wrong size must leave the screen unchanged.
  console.restore_screen(Value::text("too short"));
  EXPECT_TRUE(ScreenView(*ctx).text_at(0, 0, "first"));
}

TEST_F(ConsoleTest, LineOutputWritesCrLfFirstAndTheBellDoesNotMove) {
  // Puts the cursor on row 3, so that the CR LF of line_out moves the output to column 0 of row 4.
  console.say(3, 5, "x");
  ASSERT_TRUE(console.line_out({Value::text("a"), Value::number(12, 4, 0)}).ok());
  // The bell is a value of its own, so a separating blank follows it: "a   12", then " .T.".
  ASSERT_TRUE(console.continue_out({Value::text("\x07"), Value::logical(true)}).ok());
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(4, "a   12 .T.")) << "the bell takes no cell";
  EXPECT_EQ(testing::headless(*ctx).bells(), 1);
}

TEST_F(ConsoleTest, LineOutputScrollsAtTheBottom) {
  console.say(0, 0, "top");
  // The cursor is left on the last row, where the line feed has to scroll: "bottom" moves up to
  // row 23 and "top" is lost.
  console.say(24, 0, "bottom");
  console.line_out({Value::text("new")});
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(23, "bottom"));
  EXPECT_TRUE(screen.row_reads(24, "new"));
  EXPECT_TRUE(screen.row_reads(0, ""));
}

TEST_F(ConsoleTest, AlternateFileGetsLineOutputAndEndsWithOneEofByte) {
  ASSERT_TRUE(console.alternate().open(ctx->drives, "C:\\REPORT").ok());
  console.alternate_on = true;
  console.console_on = false;
  console.line_out({Value::text("one")});
  console.line_out({Value::text("two")});
  console.continue_out({Value::text("!")});
  ASSERT_TRUE(console.alternate().open(ctx->drives, "C:\\NEXT.LST").ok())
      << "naming a file closes the open one";
  // With the switch off the line is dropped although a file is open, so NEXT.LST ends up with its
  // end byte alone.
  console.alternate_on = false;
  console.line_out({Value::text("not in the file")});
  ASSERT_TRUE(console.alternate().open(ctx->drives, "").ok());
  EXPECT_EQ(dir.read("REPORT.TXT"), "\r\none\r\ntwo!\x1A");
  EXPECT_EQ(dir.read("NEXT.LST"), "\x1A");
  EXPECT_TRUE(ScreenView(*ctx).row_reads(1, "")) << "console output was off";
}

// Nothing closes the file explicitly. The inner block destroys the context before the file is
// read, so the end byte has to come from that destruction, while dir lives on outside the block.
TEST(AlternateFileAtProgramEnd, IsClosedWithItsEofByte) {
  testing::TempDir dir;
  {
    std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
    ASSERT_TRUE(ctx->console.alternate().open(ctx->drives, "C:\\TYPELIST").ok());
    ctx->console.alternate_on = true;
    ctx->console.line_out({Value::text("last line")});
  }
  EXPECT_EQ(dir.read("TYPELIST.TXT"), "\r\nlast line\x1A");
}

TEST_F(ConsoleTest, PrinterSwitchSendsLineOutputToThePrinter) {
  const std::string prn = (dir / "prn.out").string();
  // The console keeps a pointer to its printer, so the new printer is assigned into the same
  // object and needs no second attach.
  ctx->printer =
      platform::Printer::from_environment([prn](const std::string& name) -> std::optional<std::string> {
        if (name == "TARSEL_PRN_FILE") return prn;
        return std::nullopt;
      });
  console.printer_on = true;
  ASSERT_TRUE(console.line_out({Value::text("to paper")}).ok());
  console.printer_on = false;
  console.line_out({Value::text("screen only")});
  ASSERT_TRUE(ctx->printer.end_job().ok());
  EXPECT_EQ(dir.read("prn.out"), "\r\nto paper");
}

TEST_F(ConsoleTest, PrinterThatIsNotReadyIsReported) {
  console.printer_on = true;  // the test context has no printer configured
  // send writes to the screen before it tries the printer, and returns the printer's failure.
  EXPECT_EQ(console.line_out({Value::text("x")}).kind(), Status::Kind::kNotReady);
  EXPECT_TRUE(ScreenView(*ctx).row_reads(1, "x")) << "the screen still gets the line";
}

TEST(AlternateFileName, ExtensionIsAddedOnlyWhenMissing) {
  EXPECT_EQ(AlternateFile::with_default_extension("TYPELIST"), "TYPELIST.TXT");
  // The dot in "A.B" belongs to the directory; only the part after the backslash decides whether
  // an extension is missing.
  EXPECT_EQ(AlternateFile::with_default_extension("A.B\\LIST"), "A.B\\LIST.TXT");
  EXPECT_EQ(AlternateFile::with_default_extension("DISK.LST"), "DISK.LST");
}

TEST_F(ConsoleTest, AlternateFileOpenedTwiceClosesTheFirstWithItsEofByte) {
  ASSERT_TRUE(console.alternate().open(ctx->drives, "C:\\A").ok());
  // The second open closes the first file and then starts it anew, so one end byte is found rather
  // than two.
  ASSERT_TRUE(console.alternate().open(ctx->drives, "C:\\A").ok());
  ASSERT_TRUE(console.alternate().close().ok());
  EXPECT_EQ(dir.read("A.TXT"), "\x1A") << "an existing file is replaced";
}

TEST_F(ConsoleTest, KeyboardBufferTakesKeyCodesAndDiscardsTypeAhead) {
  // The z is typed first but read last, because codes given to put are taken before the terminal's
  // keys.
  testing::headless(*ctx).type("z");
  console.keyboard().put("\x1b\x18");
  EXPECT_EQ(console.keyboard().wait_key(), 27);
  EXPECT_EQ(console.keyboard().wait_key(), 24);
  EXPECT_EQ(console.keyboard().last_key(), 24);
  console.keyboard().put("ab");
  // Drops "ab", which was put into the buffer, but not the z still waiting at the terminal. After
  // the z no key is left, and waiting throws.
  console.keyboard().discard_typeahead();
  EXPECT_EQ(console.keyboard().wait_key(), 'z');
  EXPECT_THROW(console.keyboard().wait_key(), InputExhausted);
}

TEST_F(ConsoleTest, WaitingForAKeyShowsTheScreenFirst) {
  console.say(0, 0, "shown");
  testing::headless(*ctx).type("k");
  console.keyboard().wait_key();
  // Reads the terminal's own row, not the cells. The test calls no refresh, so the text can only
  // have arrived through the call made before the wait.
  EXPECT_EQ(testing::headless(*ctx).row_text(0).substr(0, 5), "shown");
}

TEST_F(ConsoleTest, FieldIsDeclaredOneColumnRightOfTheTextInTheUnselectedColour) {
  console.say(4, 2, "Name:");
  // "Name:" ends at column 7, so the field starts at 8 and its five characters reach column 12.
  // Column 7 stays a gap in the standard colour.
  console.declare_field_here(display_field(Value::text("ABC  ")));
  ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(4, "  Name: ABC"));
  EXPECT_TRUE(screen.inverse(4, 8));
  EXPECT_TRUE(screen.inverse(4, 12)) << "the field is shown at its full width";
  EXPECT_TRUE(screen.attr_is(4, 7, 0x07));
  ASSERT_EQ(console.fields().size(), 1u);
  EXPECT_EQ(console.fields()[0].col, 8);
}

}  // namespace
}  // namespace tarsel::screen
