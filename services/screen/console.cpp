/*
 * Keeps the screen as an array of character and attribute cells that output changes in memory; no
 * cell reaches the terminal until refresh presents the array with the cursor. Positioned output
 * goes through put_text, which cuts at the right edge, while line output goes through send to
 * screen_out, which wraps and scrolls. Clears and frames are built on fill, which clips to the
 * screen. The cursor column may equal kCols, just past the last cell, and both output paths rely
 * on that state.
 */
#include "services/screen/console.h"

#include <algorithm>
#include <chrono>

namespace tarsel::screen {
namespace {

using platform::kCols;
using platform::kRows;

int clamp_row(int r) { return std::clamp(r, 0, kRows - 1); }
int clamp_col(int c) { return std::clamp(c, 0, kCols - 1); }

}  // namespace

std::string say_text(const tables::Value& value) {
  switch (value.type()) {
    case tables::Value::Type::kText:
      return value.as_text();
    case tables::Value::Type::kNumber: {
      const tables::Number& n = value.as_number();
      return tables::format_number(n.value, n.width, n.decimals);
    }
    case tables::Value::Type::kDate:
      return value.as_date().to_mmddyy();
    case tables::Value::Type::kLogical:
      return value.as_logical() ? "T" : "F";
    case tables::Value::Type::kArray:
      // An array has no text form here and gives an empty string.
      break;
  }
  return std::string();
}

std::string line_text(const tables::Value& value) {
  if (value.is_logical()) return value.as_logical() ? ".T." : ".F.";
  return say_text(value);
}

Console::Console() {
  keyboard_.set_before_wait([this] { refresh(); });
}

void Console::attach(platform::Terminal* terminal) {
  terminal_ = terminal;
  keyboard_.attach(terminal);
}

void Console::refresh() {
  if (!terminal_) return;
  terminal_->present(cells_, platform::CursorState{clamp_row(row_), clamp_col(col_), true});
}

void Console::set_cursor(int row, int col) {
  row_ = clamp_row(row);
  col_ = std::clamp(col, 0, kCols);
}

bool Console::color_display() const { return terminal_ ? terminal_->color_display() : true; }

// Start positions are pulled onto the screen, so text at column -3 starts whole at 0 rather than
// losing three characters. Bytes such as CR are stored as cells here, not acted on. Ten characters
// at column 75 show five and leave the cursor at 80.
void Console::put_text(int row, int col, std::string_view text, std::uint8_t attr) {
  row = clamp_row(row);
  col = std::clamp(col, 0, kCols);
  for (unsigned char ch : text) {
    if (col >= kCols) break;  // output past the right edge is cut off
    platform::cell_at(cells_, row, col) = platform::Cell{ch, attr};
    ++col;
  }
  row_ = row;
  col_ = std::min(col, kCols);
}

void Console::say(int row, int col, std::string_view text) { put_text(row, col, text, colors_.standard); }

void Console::say(int row, int col, const tables::Value& value) { say(row, col, say_text(value)); }

void Console::say_in(int row, int col, std::string_view text, std::uint8_t attr) {
  put_text(row, col, text, attr);
}

void Console::position(int row, int col) {
  clear_to_end_of_line(row, col);
  set_cursor(row, col);
}

// Clips rather than clamps: a rectangle wholly outside the screen leaves the loops empty.
// clear_to_end_of_screen on row 24 relies on this, as its second fill starts at row 25.
void Console::fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1);
  right = std::min(right, kCols - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) platform::cell_at(cells_, r, c) = platform::Cell{ch, attr};
}

void Console::clear() {
  fill(0, 0, kRows - 1, kCols - 1, ' ', colors_.standard);
  set_cursor(0, 0);
  discard_fields();
}

void Console::clear_to_end_of_line(int row, int col) {
  fill(row, col, row, kCols - 1, ' ', colors_.standard);
  set_cursor(row, col);
}

void Console::clear_to_end_of_screen(int row, int col) {
  clear_to_end_of_line(row, col);
  fill(row + 1, 0, kRows - 1, kCols - 1, ' ', colors_.standard);
  set_cursor(row, col);
}

void Console::clear_rect(int top, int left, int bottom, int right) {
  fill(top, left, bottom, right, ' ', colors_.standard);
  set_cursor(top, left);
}

void Console::box(int top, int left, int bottom, int right, std::string_view chars) {
  if (bottom < top || right < left) return;
  auto part = [&](std::size_t i) -> std::uint8_t {
    return i < chars.size() ? static_cast<std::uint8_t>(chars[i]) : ' ';
  };
  const std::uint8_t attr = colors_.standard;
  if (chars.size() > 8 && bottom - top > 1 && right - left > 1)
    fill(top + 1, left + 1, bottom - 1, right - 1, part(8), attr);
  // Edges come first and corners last. In a box one row high the bottom edge and corners overwrite
  // the top ones, since both fall on the same cells.
  fill(top, left + 1, top, right - 1, part(1), attr);
  fill(bottom, left + 1, bottom, right - 1, part(5), attr);
  fill(top + 1, left, bottom - 1, left, part(7), attr);
  fill(top + 1, right, bottom - 1, right, part(3), attr);
  fill(top, left, top, left, part(0), attr);
  fill(top, right, top, right, part(2), attr);
  fill(bottom, right, bottom, right, part(4), attr);
  fill(bottom, left, bottom, left, part(6), attr);
  set_cursor(top + 1, left + 1);
}

void Console::frame(int top, int left, int bottom, int right, bool double_lines) {
  box(top, left, bottom, right, double_lines ? kDoubleFrame : kSingleFrame);
}

tables::Value Console::save_screen() const {
  std::string image;
  image.reserve(cells_.size() * 2);
  for (const platform::Cell& c : cells_) {
    image += static_cast<char>(c.ch);
    image += static_cast<char>(c.attr);
  }
  return tables::Value::text(std::move(image));
}

void Console::restore_screen(const tables::Value& saved) {
  // The size must match exactly, 2,000 cells giving 4,000 bytes, because the loop reads two bytes
  // per cell without a check of its own. Another value leaves the screen as it is. The cursor is
  // not part of the image.
  if (!saved.is_text() || saved.as_text().size() != cells_.size() * 2) return;
  const std::string& image = saved.as_text();
  for (std::size_t i = 0; i < cells_.size(); ++i)
    cells_[i] =
        platform::Cell{static_cast<std::uint8_t>(image[2 * i]), static_cast<std::uint8_t>(image[2 * i + 1])};
}

void Console::restore_from_slot() {
  if (slot_) cells_ = *slot_;
}

void Console::bell() {
  if (terminal_) terminal_->bell();
}

void Console::scroll_up() {
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  fill(kRows - 1, 0, kRows - 1, kCols - 1, ' ', colors_.standard);
}

void Console::new_line() {
  if (row_ >= kRows - 1)
    scroll_up();
  else
    ++row_;
}

void Console::screen_out(std::string_view bytes) {
  for (unsigned char ch : bytes) {
    if (ch == 7) {
      bell();
    } else if (ch == '\r') {
      col_ = 0;
    } else if (ch == '\n') {
      new_line();
    } else {
      // The wrap waits for the next character: 80 characters followed by CR LF end on the next row
      // with no empty row between, because CR resets the column before LF moves down.
      if (col_ >= kCols) {
        col_ = 0;
        new_line();
      }
      platform::cell_at(cells_, row_, col_) = platform::Cell{ch, colors_.standard};
      ++col_;
    }
  }
}

// An error in one output does not keep the bytes from the others. The first error is returned, so
// a failure of the alternate file hides one of the printer.
Status Console::send(std::string_view bytes) {
  if (console_on) screen_out(bytes);
  Status result;
  if (alternate_on && alternate_.is_open()) result = alternate_.write(bytes);
  if (printer_on && printer_) {
    Status printed = printer_->write(bytes);
    if (result.ok()) result = printed;
  }
  return result;
}

Status Console::continue_out(const std::vector<tables::Value>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ' ';
    text += line_text(values[i]);
  }
  return send(text);
}

Status Console::line_out(const std::vector<tables::Value>& values) {
  // The line break comes before the values, so the cursor stays at the end of the line and
  // continue_out can add to it. The values are sent even when the break failed.
  Status first = send("\r\n");
  Status rest = continue_out(values);
  return first.ok() ? rest : first;
}

void Console::declare_field(int row, int col, InputField field) {
  field.row = clamp_row(row);
  field.col = std::clamp(col, 0, kCols - 1);
  const std::string shown = field_text(field.value);
  put_text(field.row, field.col, shown, colors_.unselected);
  fields_.push_back(std::move(field));
}

int Console::current_year() const {
  if (year_) return *year_;
  // The clock is read in UTC, so the year changes at UTC midnight whatever the local zone.
  const auto now = std::chrono::system_clock::now();
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now)};
  return static_cast<int>(ymd.year());
}

}  // namespace tarsel::screen
