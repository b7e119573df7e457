/*
 * Turns two sources into lines of UTF-8 text: a file read from the catalogue's directory, and a
 * screen that is drawn on the session's console and read back cell by cell. The second uses the
 * console as scratch space, so nothing else may draw on that session meanwhile.
 */
#include "web/catalogue_texts.h"

#include "app/catalogue/catalogue_directory.h"
#include "platform/cells.h"
#include "platform/cp437.h"
#include "reports/creport.h"
#include "screens/custhelp.h"
#include "services/screen/keyboard.h"
#include "web/plain_file.h"
#include "web/text_lines.h"

namespace tarsel::web {
namespace {

// The line and corner glyphs of code page 437.
bool frame_glyph(std::uint8_t ch) { return ch >= 179 && ch <= 218; }

}  // namespace

std::optional<std::vector<std::string>> readme_lines(Context& session, std::size_t limit) {
  const auto path =
      session.drives.resolve_existing(catalogue::catalogue_file(session.db.memory(), reports::kReadmeFile));
  if (!path) return std::nullopt;
  const auto bytes = PlainFile(*path).read_start(limit);
  if (!bytes) return std::nullopt;
  return text_lines(*bytes);
}

std::vector<std::string> about_lines(Context& session) {
  try {
    screens::CUSTHELP(session);
  } catch (const screen::InputExhausted&) {
    // The screen is drawn; it waited for a key nobody presses.
  }
  std::vector<std::string> lines;
  const platform::Cells& cells = session.console.cells();
  for (int row = 0; row < platform::kRows; ++row) {
    std::string bytes;
    for (int col = 0; col < platform::kCols; ++col) {
      const std::uint8_t ch = platform::cell_at(cells, row, col).ch;
      // A frame glyph becomes a blank instead of being dropped, so the text keeps its columns and
      // the trimming below removes the borders.
      bytes += frame_glyph(ch) ? ' ' : static_cast<char>(ch);
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased;
    // the min in the next step then keeps the erase count at 0.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    bytes.erase(0, std::min(bytes.find_first_not_of(' '), bytes.size()));
    lines.push_back(platform::cp437_to_utf8(bytes));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  session.console.clear();
  return lines;
}

}  // namespace tarsel::web
