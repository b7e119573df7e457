/*
 * Checks the path from locale variables to the bytes a terminal receives: glyph_set_for picks the
 * glyph set, the two character tables translate single code page 437 bytes, and a TerminalRenderer
 * combines them in one update. The last test covers a separate question, which values of TERM are
 * refused with a message.
 */
#include "platform/terminal_glyphs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/terminal_capability.h"
#include "platform/terminal_renderer.h"
#include "tests/support/fake_environment.h"

namespace tarsel::platform {
namespace {

using testing::env_of;

TEST(GlyphSetTest, TheFirstLocaleVariableSetNamesTheCharacterSet) {
  struct Case {
    std::map<std::string, std::string> env;
    GlyphSet glyphs;
  } const kCases[] = {
      {{{"LANG", "C.UTF-8"}}, GlyphSet::kUtf8},
      {{{"LANG", "en_GB.utf8"}}, GlyphSet::kUtf8},
      {{{"LANG", "C"}}, GlyphSet::kLineDrawing},
      {{{"LANG", "de_DE.ISO-8859-1"}}, GlyphSet::kLineDrawing},
      {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, GlyphSet::kLineDrawing},
      {{{"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, GlyphSet::kUtf8},
      {{{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, GlyphSet::kUtf8},  // empty counts as unset
      {{}, GlyphSet::kLineDrawing},                               // the C locale
  };
  for (const Case& k : kCases) EXPECT_EQ(glyph_set_for(env_of(k.env)), k.glyphs) << k.env.size();
}

TEST(GlyphSetTest, FramesUseTheLineDrawingSetAndEveryOtherCharacterIsAscii) {
  struct Case {
    std::uint8_t cp437;
    std::optional<char> line;
    char ascii;
  } const kCases[] = {
      {0xC9, 'l', '+'}, {0xCD, 'q', '='}, {0xBB, 'k', '+'}, {0xBA, 'x', '|'}, {0xC8, 'm', '+'},
      {0xBC, 'j', '+'}, {0xC4, 'q', '-'}, {0xB3, 'x', '|'}, {0xB1, 'a', '#'}, {0xF8, 'f', 'o'},
      {0x82, std::nullopt, 'e'},  // e acute
      {0x9A, std::nullopt, 'U'},  // U umlaut
      {0xE1, std::nullopt, 'B'},  // sharp s
      {0x10, std::nullopt, '>'},  // right-pointing triangle
      {'A', std::nullopt, 'A'},
  };
  for (const Case& k : kCases) {
    // A character can have both forms: 0xC9 is 'l' in the line-drawing set and '+' in ASCII. An
    // empty line value is what makes the renderer fall back to the ASCII form.
    EXPECT_EQ(dec_line_drawing(k.cp437), k.line) << int(k.cp437);
    EXPECT_EQ(nearest_ascii(k.cp437), k.ascii) << int(k.cp437);
  }
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int ch = 0; ch < 256; ++ch) {
    const char a = nearest_ascii(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << ch;
  }
}

TEST(GlyphSetTest, ARendererForAnAsciiTerminalSendsNoByteAbove7Fh) {
  TerminalRenderer r(true, GlyphSet::kLineDrawing);
  Cells cells{};
  // The whole row shares one attribute, so no colour sequence falls between its glyphs and the set
  // is selected just once, giving "lqqq" unbroken after the corner is placed.
  for (int col = 0; col < kCols; ++col) cell_at(cells, 0, col) = Cell{0xCD, 0x1E};
  cell_at(cells, 0, 0).ch = 0xC9;
  cell_at(cells, 1, 0).ch = 0x82;
  // A new renderer has nothing shown yet, so this first update sends every cell, blank ones
  // included.
  const std::string out = r.update(cells, CursorState{0, 0, false});
  // Plain char may be signed, which would make bytes from 0x80 up negative and let them pass the
  // comparison.
  for (unsigned char c : out) ASSERT_LT(c, 0x80) << out;
  EXPECT_NE(out.find("\x1b(0lqqq"), std::string::npos) << "the frame in the line-drawing set";
  EXPECT_NE(out.find("\x1b(Be"), std::string::npos) << "back to ASCII for the letter";
  // The last switch to ASCII is the one before the letter, so nothing selects the line-drawing set
  // after it.
  EXPECT_EQ(out.rfind("\x1b(B"), out.find("\x1b(Be")) << "the update ends in the ASCII set";
}

TEST(UnusableTerminalTest, DumbAndMissingTerminalsAreRefused) {
  EXPECT_EQ(unusable_terminal(std::string("xterm")), std::nullopt);
  EXPECT_EQ(unusable_terminal(std::string("linux")), std::nullopt);
  EXPECT_EQ(unusable_terminal(std::string("dumb")),
            "the terminal (TERM=dumb) cannot place the cursor; start Tarsel in a terminal that can, "
            "such as xterm or the Linux console");
  // A missing TERM and an empty one must both give a message, whose wording is left open here.
  EXPECT_NE(unusable_terminal(std::nullopt), std::nullopt);
  EXPECT_NE(unusable_terminal(std::string()), std::nullopt);
}

}  // namespace
}  // namespace tarsel::platform
