/*
 * Checks the exact bytes the renderer sends, and the choice between colour and monochrome for a
 * terminal. The update tests call one renderer repeatedly, since a later result depends on the
 * cells it remembers from the call before. The attribute tests need no screen and ask for single
 * sequences.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include "platform/terminal_capability.h"

namespace tarsel::platform {
namespace {

TEST(TerminalRenderer, FirstUpdateClearsAndSendsGlyphs) {
  TerminalRenderer r;
  Cells cells{};
  cell_at(cells, 0, 0) = Cell{201, 0x1E};  // double top-left, bright yellow on blue
  const std::string out = r.update(cells, CursorState{0, 0, false});
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\xe2\x95\x94"), std::string::npos);  // U+2554
  // Attribute 1Eh has foreground 14: bright gives 90, and colour 6 turns into ANSI 3, so 93.
  // Background 1 turns into ANSI 4, so 44.
  EXPECT_NE(out.find("\x1b[0;93;44m"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

TEST(TerminalRenderer, LaterUpdateSendsOnlyChangedCells) {
  TerminalRenderer r;
  Cells cells{};
  r.update(cells, {});
  // With no cell changed, only the cursor is sent; row 3, column 4 count from 0 and become 4;5.
  EXPECT_EQ(r.update(cells, CursorState{3, 4, true}), "\x1b[4;5H\x1b[?25h");
  cell_at(cells, 10, 20).ch = 'X';
  cell_at(cells, 10, 21).ch = 'Y';
  // Y follows X directly, so one cursor move and one attribute sequence serve both.
  EXPECT_EQ(r.update(cells, CursorState{0, 0, true}), "\x1b[11;21H\x1b[0;37;40mXY\x1b[0m\x1b[1;1H\x1b[?25h");
}

TEST(TerminalRenderer, ColoursFollowTheAdapterBitOrder) {
  TerminalRenderer colour(true);
  EXPECT_EQ(colour.attribute_sequence(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(colour.attribute_sequence(0x14), "\x1b[0;31;44m");  // red on blue
  EXPECT_EQ(colour.attribute_sequence(0x0E), "\x1b[0;93;40m");  // bright brown is yellow
  EXPECT_EQ(colour.attribute_sequence(0x70), "\x1b[0;30;47m");
  EXPECT_EQ(colour.attribute_sequence(0x87), "\x1b[0;37;100m");  // blink as bright background
  TerminalRenderer mono(false);
  // Blank needs foreground and background both 0; here the background is 7, which gives inverse.
  EXPECT_EQ(mono.attribute_sequence(0x70), "\x1b[0;7m");
  EXPECT_EQ(mono.attribute_sequence(0x01), "\x1b[0;4m");
  EXPECT_EQ(mono.attribute_sequence(0x0F), "\x1b[0;1m");
  EXPECT_EQ(mono.attribute_sequence(0x00), "\x1b[0;8m");
}

// A missing colour count does not by itself mean monochrome: tmux without one still counts as
// colour.
TEST(TerminalCapability, ColourDisplayTest) {
  using S = std::optional<std::string>;
  EXPECT_TRUE(color_display_for(S("xterm-256color"), std::nullopt, 256));
  EXPECT_TRUE(color_display_for(S("tmux"), std::nullopt, std::nullopt));
  EXPECT_FALSE(color_display_for(S("dumb"), std::nullopt, std::nullopt));
  EXPECT_FALSE(color_display_for(std::nullopt, std::nullopt, std::nullopt));
  EXPECT_FALSE(color_display_for(S("vt100"), std::nullopt, 2));
  EXPECT_FALSE(color_display_for(S("xterm"), S("1"), 8));
  EXPECT_TRUE(color_display_for(S("xterm"), S(""), 8));
}

}  // namespace
}  // namespace tarsel::platform
