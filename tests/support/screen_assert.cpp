/*
 * Reads a headless terminal's cells back as UTF-8 text, attributes and cursor position, and turns
 * comparisons into GoogleTest results whose messages show what was found. Building a view
 * refreshes the console once; the view then refers to the terminal itself and holds no copy, so it
 * follows whatever the terminal shows later. Row and golden comparisons work on trimmed rows,
 * while text comparisons go cell by cell.
 */
#include "tests/support/screen_assert.h"

#include <cstdlib>
#include <sstream>

#include "platform/cp437.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"
#include "util/ascii.h"

namespace tarsel::testing {
namespace {


}  // namespace

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes start with the bits 10, so counting the others counts characters: a
  // three-byte box-drawing glyph counts once.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

ScreenView::ScreenView(Context& ctx) : ScreenView(ctx.console, headless(ctx)) {}

ScreenView::ScreenView(screen::Console& console, const platform::HeadlessTerminal& terminal)
    : terminal_(terminal) {
  console.refresh();
}

std::string ScreenView::row(int r) const { return terminal_.row_text(r); }
std::string ScreenView::row_trimmed(int r) const { return std::string(util::trim_right(row(r))); }

std::string ScreenView::text(int r, int col, int length) const {
  std::string out;
  // Stops at the right edge, so on 80 columns a request for 5 cells from column 78 gives 2.
  for (int c = col; c < col + length && c < platform::kCols; ++c)
    platform::append_utf8(out, platform::cp437_to_unicode(ch(r, c)));
  return out;
}

std::uint8_t ScreenView::attr(int r, int col) const { return terminal_.attr(r, col); }
std::uint8_t ScreenView::ch(int r, int col) const { return platform::cell_at(terminal_.cells(), r, col).ch; }

std::string ScreenView::screen_trimmed() const {
  std::string out;
  for (int r = 0; r < platform::kRows; ++r) {
    if (r) out += '\n';
    out += row_trimmed(r);
  }
  return out;
}

::testing::AssertionResult ScreenView::row_reads(int r, std::string_view expected) const {
  const std::string actual = row_trimmed(r);
  // Both sides are trimmed, so an empty expected text matches a blank row.
  if (actual == util::trim_right(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << r << " reads\n  [" << actual << "]\nexpected\n  [" << expected << "]";
}

::testing::AssertionResult ScreenView::text_at(int r, int col, std::string_view expected) const {
  // The length is counted in characters because a cell holds one glyph, whatever its UTF-8 size.
  // Trailing blanks in `expected` do count here, and a text running past the right edge cannot
  // match.
  const std::string actual = text(r, col, static_cast<int>(utf8_length(expected)));
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at (" << r << "," << col << ") the screen reads [" << actual << "], expected [" << expected
         << "]; the row is\n  [" << row(r) << "]";
}

::testing::AssertionResult ScreenView::attr_is(int r, int col, std::uint8_t expected) const {
  const std::uint8_t actual = attr(r, col);
  if (actual == expected) return ::testing::AssertionSuccess();
  std::ostringstream s;
  // Without int() the byte would be printed as a character instead of a hex number.
  s << "cell (" << r << "," << col << ") has attribute 0x" << std::hex << int(actual) << ", expected 0x"
    << int(expected);
  return ::testing::AssertionFailure() << s.str();
}

::testing::AssertionResult ScreenView::cursor_at(int r, int col) const {
  const platform::CursorState c = cursor();
  if (c.row == r && c.col == col) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "cursor at (" << c.row << "," << c.col << "), expected (" << r << "," << col << ")";
}

::testing::AssertionResult ScreenView::matches_golden(const std::filesystem::path& golden) const {
  const std::filesystem::path path = golden.is_absolute() ? golden : fixtures_dir() / "screens" / golden;
  // The golden file ends with a newline, which screen_trimmed() does not add after the last row.
  const std::string actual = screen_trimmed() + '\n';
  std::string expected;
  // A missing golden file leaves `expected` empty, which never equals the actual text with its
  // newlines; the update switch below can then create the file.
  if (std::filesystem::exists(path)) expected = read_file(path);
  if (actual == expected) return ::testing::AssertionSuccess();
  const char* update = std::getenv("TARSEL_UPDATE_GOLDEN");
  // Only the first character is tested, so a value such as `10` also turns rewriting on.
  if (update && *update == '1') {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, actual);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "screen differs from " << path << "\nactual:\n"
                                       << actual << "expected:\n"
                                       << expected;
}

}  // namespace tarsel::testing
