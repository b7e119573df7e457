#pragma once
// The viewing state of the windowed text-file viewer and its movements: the
// window over the block, the highlight bar, the horizontal offset, and the
// drawing of the page straight into the screen cells.
#include <cstdint>
#include <string>

#include "platform/cells.h"
#include "viewer/file_reader.h"
#include "viewer/text_block.h"

namespace tarsel::viewer {

struct ViewerWindow {
  int top_row = 0, left_col = 0, bottom_row = 0, right_col = 0;
  int normal_attr = 0, bar_attr = 0;
  bool plain = false;   // no bar; Up and Down scroll the text
  int step = 1;         // columns moved by Left and Right
  int max_width = 255;  // columns of a line that can be shown, at most 255
};

class TextViewer {
 public:
  // Takes an open file; the window is clamped to the screen.
  TextViewer(const FileReader& file, platform::Cells& cells, const ViewerWindow& window);

  // Loads the first block and moves the bar to `start_line` (counting from 1).
  void start(int start_line);

  // Both return false when nothing moved or was reloaded.
  bool line_down();
  bool line_up();
  void bar_down();
  void bar_up();
  // Puts the bar (in plain mode the cursor) on the window's top or bottom row.
  void bar_to_top() { bar_row_ = window_.top_row; }
  void bar_to_bottom() { bar_row_ = window_.bottom_row; }
  void top_of_file();
  void end_of_file();
  // Moves the horizontal offset by `delta` columns within its bounds.
  void shift(int delta);
  void set_offset(int offset);

  // Writes the page's characters into the window when it changed.
  void draw_if_needed();
  void paint_bar(int attr);
  void paint_window();

  int bar_row() const { return bar_row_; }
  int max_offset() const;
  const ViewerWindow& window() const { return window_; }
  // The file position of the top line (for tests and diagnostics).
  std::int64_t top_position() const { return block_.position_of(top_); }

 private:
  int height() const { return window_.bottom_row - window_.top_row + 1; }
  int width() const { return window_.right_col - window_.left_col + 1; }
  std::int64_t last_position() const { return file_.size() - 1; }
  bool fits_one_block() const { return last_position() <= kBlockSize; }
  void find_page_end();
  int block_tail_start() const;
  int line_before(int index) const;
  void reload_keeping_top(std::int64_t position, std::int64_t top_position);
  void draw_row(int row, int& index);

  const FileReader& file_;
  platform::Cells& cells_;
  ViewerWindow window_;
  TextBlock block_;
  int top_ = 0;
  int page_end_ = 0;
  int bar_row_ = 0;
  int offset_ = 1;
  bool redraw_ = false;
};

}  // namespace tarsel::viewer
