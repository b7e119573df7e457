#pragma once
// A headless viewing session for the viewer's tests: keys are scripted on a
// HeadlessTerminal, every screen the viewer presents is kept as a frame.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless_terminal.h"
#include "tests/support/temp_dir.h"
#include "viewer/dispfile.h"

namespace tarsel::viewer::testing {

// The callers' arguments: rows 0 to 23, bar mode, step 5, lines of 90 columns.
inline ViewerArgs callers_args() {
  ViewerArgs args;
  args.bottom_row = 23;
  args.right_col = 79;
  args.start_line = 1;
  args.normal_attr = 23;
  args.bar_attr = 31;
  args.exit_keys = "\x1b";
  args.step = 5;
  args.max_width = 90;
  return args;
}

// "Line 0001" .. with the given line end.
inline std::string numbered_lines(int count, const char* line_end = "\r\n") {
  std::string text;
  char buf[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(buf, sizeof buf, "Line %04d", i);
    text += buf;
    text += line_end;
  }
  return text;
}

class ViewerSession {
 public:
  platform::HeadlessTerminal terminal;
  platform::Cells cells{};
  std::vector<platform::Cells> frames;  // frame i: the screen before key i+1 was read
  std::vector<platform::CursorState> cursors;

  std::string view(const std::filesystem::path& path, const ViewerArgs& args) {
    ViewerIo io{cells,
                [this](platform::CursorState cursor) {
                  terminal.present(cells, cursor);
                  frames.push_back(cells);
                  cursors.push_back(cursor);
                },
                [this] { return terminal.read_key(-1); }};
    return view_file(path, args, io);
  }

  // Row `row` of frame `frame` as raw bytes, trailing blanks removed.
  std::string row(std::size_t frame, int row) const {
    std::string text;
    for (int col = 0; col < platform::kCols; ++col)
      text += static_cast<char>(platform::cell_at(frames.at(frame), row, col).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t attr(std::size_t frame, int row, int col = 0) const {
    return platform::cell_at(frames.at(frame), row, col).attr;
  }
  // The row that holds the bar in a frame (-1 when none is painted).
  int bar_row(std::size_t frame, std::uint8_t bar_attr) const {
    for (int r = 0; r < platform::kRows; ++r)
      if (attr(frame, r) == bar_attr) return r;
    return -1;
  }
  void keys(std::initializer_list<std::uint8_t> scans) {
    for (auto s : scans) terminal.press_scan(s);
  }
  void repeat(std::uint8_t scan, int times) {
    for (int i = 0; i < times; ++i) terminal.press_scan(scan);
  }
};

}  // namespace tarsel::viewer::testing
