#pragma once
// Reading the headless screen back in tests.
//
//   ScreenView screen(ctx);                    // shows the console, then reads it
//   EXPECT_TRUE(screen.row_reads(23, "Press any key"));   // trailing blanks ignored
//   EXPECT_TRUE(screen.text_at(2, 3, "Name:"));
//   EXPECT_TRUE(screen.attr_is(2, 3, 0x70));   // or screen.inverse(2, 3)
//   EXPECT_TRUE(screen.matches_golden("menu.txt"));  // tests/fixtures/screens/menu.txt
//
// Texts are UTF-8 with the code page 437 glyphs (frames as box-drawing
// characters). Golden files hold the 25 rows with trailing blanks removed;
// with TARSEL_UPDATE_GOLDEN=1 in the environment a mismatch rewrites the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/headless_terminal.h"
#include "services/context.h"

namespace tarsel::testing {

class ScreenView {
 public:
  explicit ScreenView(Context& ctx);
  ScreenView(screen::Console& console, const platform::HeadlessTerminal& terminal);

  // Row `row` as UTF-8, 80 columns, and with trailing blanks removed.
  std::string row(int row) const;
  std::string row_trimmed(int row) const;
  // `length` cells from (row, col) as UTF-8.
  std::string text(int row, int col, int length) const;
  std::uint8_t attr(int row, int col) const;
  std::uint8_t ch(int row, int col) const;
  // The whole screen, trailing blanks of every row removed, rows joined by '\n'.
  std::string screen_trimmed() const;
  platform::CursorState cursor() const { return terminal_.cursor(); }

  ::testing::AssertionResult row_reads(int row, std::string_view expected) const;
  ::testing::AssertionResult text_at(int row, int col, std::string_view expected) const;
  ::testing::AssertionResult attr_is(int row, int col, std::uint8_t expected) const;
  ::testing::AssertionResult inverse(int row, int col) const { return attr_is(row, col, 0x70); }
  ::testing::AssertionResult cursor_at(int row, int col) const;
  // Compares with a golden file (a name relative to tests/fixtures/screens, or a path).
  ::testing::AssertionResult matches_golden(const std::filesystem::path& golden) const;

 private:
  const platform::HeadlessTerminal& terminal_;
};

// Length in characters of a UTF-8 text (for lining up expected texts).
std::size_t utf8_length(std::string_view text);

}  // namespace tarsel::testing
