#include "viewer/text_viewer.h"

#include <algorithm>

namespace tarsel::viewer {
namespace {

ViewerWindow clamped(ViewerWindow w) {
  w.top_row = std::clamp(w.top_row, 0, platform::kRows - 1);
  w.bottom_row = std::clamp(w.bottom_row, w.top_row, platform::kRows - 1);
  w.left_col = std::clamp(w.left_col, 0, platform::kCols - 1);
  w.right_col = std::clamp(w.right_col, w.left_col, platform::kCols - 1);
  w.max_width = std::clamp(w.max_width, 0, 255);
  return w;
}

}  // namespace

TextViewer::TextViewer(const FileReader& file, platform::Cells& cells, const ViewerWindow& window)
    : file_(file), cells_(cells), window_(clamped(window)), bar_row_(window_.top_row) {}

void TextViewer::start(int start_line) {
  bar_row_ = window_.top_row;
  offset_ = 1;
  top_ = page_end_ = 0;
  block_.load(file_, 0);
  block_.trim(std::nullopt);
  find_page_end();
  // The bar goes down to the start line in both modes; once it stands on
  // the bottom row and the text no longer moves, further steps change nothing.
  int idle_steps = 0;
  for (int line = 1; line < start_line && idle_steps < 2; ++line) {
    const std::int64_t before = top_position();
    const bool scrolls = bar_row_ == window_.bottom_row;
    bar_down();
    idle_steps = scrolls && top_position() == before ? idle_steps + 1 : 0;
  }
  paint_window();
  redraw_ = true;
}

// Counts window-height lines from the top line. When fewer remain in the
// block the page ends with the block's last line and the top line moves
// back so that the page shows the block's last window-height lines.
void TextViewer::find_page_end() {
  top_ = std::clamp(top_, block_.first_line(), block_.end());
  int index = top_, count = 0;
  while (count < height()) {
    auto line = block_.line_at(index);
    if (!line) break;
    index = line->next;
    ++count;
  }
  page_end_ = index;
  if (count < height()) {
    page_end_ = block_.end();
    top_ = std::min(top_, block_tail_start());
  }
}

// Start of the window-height-th line before the block's end, or the first
// line when the block holds fewer lines.
int TextViewer::block_tail_start() const {
  std::array<int, platform::kRows> starts{};
  const int h = height();
  int count = 0;
  for (int index = block_.first_line(); index < block_.end();) {
    starts[static_cast<std::size_t>(count % h)] = index;
    ++count;
    auto line = block_.line_at(index);
    if (!line) break;
    index = line->next;
  }
  return count <= h ? block_.first_line() : starts[static_cast<std::size_t>(count % h)];
}

// Start of the line that ends at or runs into `index`, found by walking the
// block's lines from the first one, so that it agrees with how they are
// read forward (a CR directly after a CR is the skipped byte, not a line end).
int TextViewer::line_before(int index) const {
  int previous = block_.first_line();
  for (int start = block_.first_line(); start < index;) {
    previous = start;
    auto line = block_.line_at(start);
    if (!line) break;
    start = line->next;
  }
  return previous;
}

void TextViewer::reload_keeping_top(std::int64_t position, std::int64_t top_position) {
  block_.load(file_, position);
  std::optional<int> known = block_.index_of(top_position);
  if (!known && top_position >= block_.end_position()) known = kBlockSize;  // past the block
  top_ = known.value_or(0);
  block_.trim(known);
  find_page_end();
}

bool TextViewer::line_down() {
  redraw_ = true;
  auto after_page = block_.line_at(page_end_);
  auto top_line = block_.line_at(top_);
  if (after_page && top_line) {
    page_end_ = after_page->next;
    top_ = top_line->next;
    return true;
  }
  if (block_.reaches(last_position()) || fits_one_block()) return false;
  std::int64_t top_position = block_.position_of(top_);
  std::int64_t position = top_position > last_position() ? last_position() - kBlockSize : top_position;
  if (position == block_.offset()) {
    // The block already begins at the top line: the page's lines fill the
    // whole block, and reloading at the top line would show the same page
    // for ever. Move on by one line and load the block there.
    if (!top_line) return false;
    position = top_position = block_.position_of(top_line->next);
  }
  reload_keeping_top(position, top_position);
  return true;
}

bool TextViewer::line_up() {
  redraw_ = true;
  if (top_ > block_.first_line()) {
    top_ = line_before(top_);
    find_page_end();
    return true;
  }
  if (block_.position_of(block_.first_line()) == 0 || fits_one_block()) return false;
  // Half a block back, or further when the line before the top one begins
  // earlier, so that the next line up finds that line whole in the block.
  std::int64_t position = std::max<std::int64_t>(block_.offset() - kHalfBlock, 0);
  if (auto holding = block_.position_holding_line_before(file_, top_position()))
    position = std::min(position, *holding);
  reload_keeping_top(position, top_position());
  return true;
}

void TextViewer::bar_down() {
  if (bar_row_ < window_.bottom_row)
    ++bar_row_;
  else
    line_down();
}

void TextViewer::bar_up() {
  if (bar_row_ > window_.top_row)
    --bar_row_;
  else
    line_up();
}

void TextViewer::top_of_file() {
  if (block_.offset() != 0) {
    block_.load(file_, 0);
    block_.trim(std::nullopt);
  }
  top_ = 0;
  bar_row_ = window_.top_row;
  offset_ = 1;
  find_page_end();
  redraw_ = true;
}

void TextViewer::end_of_file() {
  if (!block_.reaches(last_position()) && !fits_one_block()) {
    block_.load(file_, file_.size());  // reads the file's last 4096 bytes
    block_.trim(std::nullopt);
  }
  // From the block's end, finding the page end moves the top line back so
  // that the page shows the file's last window-height lines. Starting a few
  // bytes before the end, inside the last line, would leave a one-row window
  // showing only that line's tail (or the LF before an empty last line).
  top_ = block_.end();
  bar_row_ = window_.bottom_row;
  offset_ = 1;
  find_page_end();
  redraw_ = true;
}

// The offset reaches maximum line width - window width, so that with 90 and
// 80 it runs from 1 to 10. A line no wider than the window keeps offset 1.
int TextViewer::max_offset() const { return std::max(1, window_.max_width - width()); }

void TextViewer::set_offset(int offset) {
  offset_ = std::clamp(offset, 1, max_offset());
  redraw_ = true;
}

void TextViewer::shift(int delta) { set_offset(offset_ + delta); }

void TextViewer::draw_if_needed() {
  if (!redraw_) return;
  redraw_ = false;
  int index = top_;
  for (int row = window_.top_row; row <= window_.bottom_row; ++row) draw_row(row, index);
}

// Writes one row's characters from the line at `index` and advances `index`
// to the next line. Rows below the page's last line are blank. Characters
// of a line beyond the maximum line width are not shown.
void TextViewer::draw_row(int row, int& index) {
  int begin = index, length = 0;
  if (index < page_end_) {
    if (auto line = block_.line_at(index)) {
      length = std::min(std::min(line->text_end, page_end_) - begin, window_.max_width);
      index = line->next;
    }
  }
  for (int col = 0; col < width(); ++col) {
    const int column = offset_ - 1 + col;
    const std::uint8_t ch = column < length ? block_.at(begin + column) : ' ';
    platform::cell_at(cells_, row, window_.left_col + col).ch = ch;
  }
}

void TextViewer::paint_bar(int attr) {
  for (int col = window_.left_col; col <= window_.right_col; ++col)
    platform::cell_at(cells_, bar_row_, col).attr = static_cast<std::uint8_t>(attr);
}

void TextViewer::paint_window() {
  for (int row = window_.top_row; row <= window_.bottom_row; ++row)
    for (int col = window_.left_col; col <= window_.right_col; ++col)
      platform::cell_at(cells_, row, col).attr = static_cast<std::uint8_t>(window_.normal_attr);
}

}  // namespace tarsel::viewer
