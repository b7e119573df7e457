/*
 * Follows control bytes from single strings through the conversions and listings to the menu's
 * message. The later tests share hostile_records(), one clean record and one with controls in
 * several fields, and stray_controls() finds what a written file should not hold. Counts are
 * checked along with the text, since they are what the user is told.
 */
#include "services/report_output/control_blanks.h"

#include <gtest/gtest.h>

#include "platform/visible_text.h"
#include "reports/ascii_conversion.h"
#include "reports/creport.h"
#include "reports/disk_list_report.h"
#include "reports/disklist.h"
#include "reports/reports_test_support.h"
#include "services/screen/keyboard.h"
#include "tests/support/screen_assert.h"

namespace tarsel::reports {
namespace {

using test::FixtureRecord;
using test::ReportsFixture;

TEST(ControlBlanks, EveryControlByteBecomesABlankAndTheLineBreaksOfDescriptionsStay) {
  struct Case {
    std::string_view text;
    Controls which;
    std::string_view written;
  };
  // Rows with equal texts also demand that nothing is reported as changed. The row with a NUL is
  // exactly eight bytes, one whole word of the scan. In the long row ESC is at offset 26, so three
  // clean words must be passed before it is found.
  const Case kCases[] = {
      {"plain text, no controls at all", Controls::kAll, "plain text, no controls at all"},
      {std::string_view("a\x00" "b\x1b[2J\x7f", 8), Controls::kAll, "a b [2J "},
      {"form\x0c feed\x1a end", Controls::kAll, "form  feed  end"},
      {"two\r\nlines\tand tab", Controls::kAll, "two  lines and tab"},
      {"two\r\nlines\tand tab", Controls::kBeyondLineBreaks, "two\r\nlines\tand tab"},
      {"long text past eight bytes\x1b]0;X\x07", Controls::kBeyondLineBreaks, "long text past eight bytes ]0;X "},
      {"code page \x80\x9b\xe9 letters stay", Controls::kAll, "code page \x80\x9b\xe9 letters stay"},
  };
  for (const Case& c : kCases) {
    const BlankedText blanked(c.text, c.which);
    EXPECT_EQ(blanked.text(), c.written) << c.text;
    EXPECT_EQ(blanked.changed(), c.text != c.written) << c.text;
    EXPECT_EQ(holds_control(c.text, c.which), c.text != c.written) << c.text;
  }
}

// A record that forges a line and cuts the file: CR LF and 1Ah in a
// character field, ESC and a form feed in the description and the type code
// (a memo ends at its 1Ah, so the description holds none).
std::vector<FixtureRecord> hostile_records() {
  return {
      {"Fine", "FINE", "Game", 10, 1, "19950307", "A fine game"},
      {"Evil\r\n\"X\",\x1a", "EV\x1b" "IL", "Ga\x0cme", 20, 1, "19960101",
       "First line\r\nsecond\tline \x1b[2J\x0c end"},
  };
}

// Every control byte of a file but its own line breaks and its one final 1Ah.
std::string stray_controls(std::string text) {
  // back() needs a last byte, so `text` must not be empty.
  EXPECT_EQ(text.back(), '\x1a');
  text.pop_back();
  std::string stray;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // CR and LF are skipped only as a pair; either one alone counts as stray.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) stray += text[i];
  }
  return stray;
}

TEST(ControlBlanks, ConversionsWriteControlBytesOfFieldsAsBlanksAndCountTheFields) {
  ReportsFixture f(hostile_records());
  for (const ConversionForm form : {ConversionForm::kColumnar, ConversionForm::kDelimited}) {
    const std::string_view name = form == ConversionForm::kColumnar ? kColumnarName : kDelimitedName;
    const CreatePath path = [&f, name] { return f.ctx->drives.resolve_for_create(name); };
    const ConversionWritten written =
        write_conversion(f.ctx->db, form, name, path, FailureSite{&f.reporter, "CREPORT", 40});
    EXPECT_EQ(written.records, 2u);
    // Fields are counted, not bytes: CR, LF and 1Ah in NAME add one. The description is not part
    // of a conversion and adds nothing.
    EXPECT_EQ(written.fields_blanked, 3u) << name;  // NAME, CATNAME, TYPE
    const std::string file = f.read(name);
    EXPECT_EQ(stray_controls(file), "") << name;
    // One line end for each record shows that the CR LF inside NAME did not start a third line.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2) << name;
  }
  // The 1Ah at the end of NAME became a trailing blank, which this form drops before the closing
  // quote; the two blanks for CR LF stay.
  EXPECT_NE(f.read(kDelimitedName).find("\r\n\"Evil  \"X\",\",\"EV IL\",\"Ga me\",20.0,1,19960101\r\n"),
            std::string::npos)
      << platform::visible(f.read(kDelimitedName), {});
  // Here trailing blanks remain as padding: NAME, CATNAME and TYPE fill 20, 8 and 10 columns.
  EXPECT_NE(f.read(kColumnarName).find("Evil  \"X\",          EV IL   Ga me     "), std::string::npos);
}

TEST(ControlBlanks, ListingsKeepTheDescriptionsLineBreaksAndBlankEveryOtherControlByte) {
  ReportsFixture f(hostile_records());
  EXPECT_EQ(DISKLIST(*f.ctx), 3u);  // the type code's heading, CATNAME and the description
  // Two here, because a row of this list shows CATNAME and the description but no type code.
  EXPECT_EQ(write_disk_list(*f.ctx, "CREPORT"), 2u);
  const std::string types = f.read("TYPELIST.TXT");
  EXPECT_NE(types.find("  Ga me Files  "), std::string::npos);
  // ESC and the form feed each leave one blank beside the blank already there, hence the double
  // gaps around "[2J", while CR LF and the tab pass unchanged.
  EXPECT_NE(types.find("EV IL.ZIP     01/01/96    1    First line\r\nsecond\tline  [2J  end\r\n"),
            std::string::npos)
      << platform::visible(types, {});
  const std::string disks = f.read("DISKLIST.TXT");
  EXPECT_NE(disks.find("\r\n  1 EV IL    First line\r\nsecond\tline  [2J  end\x1a"), std::string::npos)
      << platform::visible(disks, {});
  for (const std::string* file : {&types, &disks}) {
    std::string stray = stray_controls(*file);
    // stray_controls() reports tabs too, but a description may keep them, so they are taken out
    // before the comparison.
    stray.erase(std::remove(stray.begin(), stray.end(), '\t'), stray.end());
    EXPECT_EQ(stray, "");
    EXPECT_EQ(std::count(file->begin(), file->end(), '\x1a'), 1);
  }
}

TEST(ControlBlanks, TheMenuSaysHowManyFieldsChangedOnTheMessageRowAndWaitsForAKey) {
  ReportsFixture f(hostile_records());
  platform::HeadlessTerminal& keys = testing::headless(*f.ctx);
  keys.type("4A");
  // Running out of keys is the proof that the menu waited: both typed keys were used before the
  // message asked for another.
  EXPECT_THROW(CREPORT(*f.ctx), screen::InputExhausted);
  EXPECT_TRUE(testing::ScreenView(*f.ctx).row_reads(5, "     3 fields held control bytes, written as blanks. Press a key."));

  // A clean catalogue goes back to the menu at once.
  ReportsFixture clean;
  // The extra R leaves the menu. If a message waited here it would take the R, and the input would
  // run out with an exception.
  testing::headless(*clean.ctx).type("4AR");
  EXPECT_NO_THROW(CREPORT(*clean.ctx));
}

}  // namespace
}  // namespace tarsel::reports
