#include "platform/terminal_renderer.h"

#include "platform/cp437.h"

namespace tarsel::platform {
namespace {

// The adapter's colour bits are blue 1, green 2, red 4; ANSI counts red 1,
// green 2, blue 4.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void move_to(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
}

constexpr std::string_view kLineDrawingSet = "\x1b(0";
constexpr std::string_view kAsciiSet = "\x1b(B";

}  // namespace

void TerminalRenderer::append_glyph(std::string& out, std::uint8_t ch, bool& drawing) const {
  if (glyphs_ == GlyphSet::kUtf8) {
    append_utf8(out, cp437_to_unicode(ch));
    return;
  }
  const std::optional<char> line = dec_line_drawing(ch);
  if (line.has_value() != drawing) {
    out += line ? kLineDrawingSet : kAsciiSet;
    drawing = line.has_value();
  }
  out += line ? *line : nearest_ascii(ch);
}

std::string TerminalRenderer::attribute_sequence(std::uint8_t attr) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = attr & 0x80;
  if (!color_) {
    std::string s = "\x1b[0";
    if (fg == 0 && bg == 0) return s + ";8m";  // blank
    if (bg != 0) s += ";7";                    // inverse
    if ((fg & 7) == 1 && bg == 0) s += ";4";   // underline
    if (fg & 8) s += ";1";
    if (blink) s += ";5";
    return s + 'm';
  }
  const int fg_code = (fg & 8 ? 90 : 30) + ansi_colour(fg & 7);
  // Blink is shown as a bright background, as on an adapter set for 16 background colours.
  const int bg_code = (blink ? 100 : 40) + ansi_colour(bg);
  return "\x1b[0;" + std::to_string(fg_code) + ';' + std::to_string(bg_code) + 'm';
}

std::string TerminalRenderer::update(const Cells& cells, CursorState cursor) {
  std::string out;
  const bool full = !shown_;
  if (full) out += "\x1b[0m\x1b[2J";
  std::optional<std::uint8_t> current_attr;
  bool drawing = false;  // the terminal is left in its ASCII set after every update
  int next_row = -1, next_col = -1;  // where the terminal's cursor stands after the last glyph
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const Cell& cell = cell_at(cells, row, col);
      if (!full && cell == cell_at(*shown_, row, col)) continue;
      if (row != next_row || col != next_col) move_to(out, row, col);
      if (current_attr != cell.attr) {
        out += attribute_sequence(cell.attr);
        current_attr = cell.attr;
      }
      append_glyph(out, cell.ch, drawing);
      next_row = row;
      next_col = col + 1;
      // Writing the last column leaves the cursor in a pending-wrap state; move explicitly next time.
      if (next_col >= kCols) next_row = -1;
    }
  }
  if (drawing) out += kAsciiSet;
  if (current_attr) out += "\x1b[0m";
  shown_ = cells;
  move_to(out, cursor.row, cursor.col);
  out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

}  // namespace tarsel::platform
