#pragma once
// DISPFILE: shows a text file in a window of the text screen and lets the
// user scroll it until an exit key is pressed. It holds one 4096-byte block
// of the file, writes characters and attributes straight into the screen
// cells and reads its keys itself, mapped to the viewer's own key codes
// (viewer/viewer_keys.h). It returns the key code that ended the viewing as
// a one-character text, or the empty text when the file cannot be opened
// (nothing is then drawn). The screen keeps what the viewer wrote; the
// caller clears or restores it.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cells.h"
#include "platform/keystroke.h"
#include "platform/terminal.h"
#include "services/context.h"

namespace tarsel::viewer {

// The arguments after the file name, in the order DISPFILE takes them.
// Missing numbers count as 0, a missing step as 1 and a missing maximum
// line width as 255.
struct ViewerArgs {
  int top_row = 0, left_col = 0, bottom_row = 0, right_col = 0;
  int start_line = 0;
  int normal_attr = 0, bar_attr = 0;
  std::string exit_keys;  // each character is a key code that ends the viewing
  bool plain = false;
  int step = 1;
  int max_width = 255;
};

// Where the viewer draws and reads: the screen cells, a call that shows
// them with the cursor, and a key source. A key source that has run dry
// (std::nullopt) ends the viewing as Esc would.
struct ViewerIo {
  platform::Cells& cells;
  std::function<void(platform::CursorState)> present;
  std::function<std::optional<platform::KeyStroke>()> read_key;
};

// The viewer on a host file.
std::string view_file(const std::filesystem::path& host_path, const ViewerArgs& args, const ViewerIo& io);

// The viewer as the application calls it: the DOS file name is resolved
// through ctx.drives (relative to the current drive and directory), the
// text goes into ctx.console's cells and is shown with its refresh(), the
// keys come from ctx.terminal.
std::string DISPFILE(Context& ctx, std::string_view file_name, int top_row, int left_col, int bottom_row,
                     int right_col, int start_line, int normal_attr, int bar_attr, std::string_view exit_keys,
                     bool plain = false, int step = 1, int max_width = 255);

}  // namespace tarsel::viewer
