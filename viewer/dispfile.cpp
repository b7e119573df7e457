/*
 * Runs the text viewer from a DOS file name to the key that ends it. DISPFILE resolves the name
 * and wraps the console and terminal as a ViewerIo; view_file opens the file, places the start
 * line and enters the key loop. Each round draws into the shared cells, presents them, waits for a
 * key and turns it into a TextViewer call or the end.
 */
#include "viewer/dispfile.h"

#include "viewer/file_reader.h"
#include "viewer/text_viewer.h"
#include "viewer/viewer_keys.h"

namespace tarsel::viewer {
namespace {

enum class Outcome { kContinue, kExit };

// Acts on one key code; codes without an action of their own end the
// viewing when the exit-key text lists them. Code 0 (an extended key
// without a viewer code) is ignored.
Outcome act(TextViewer& viewer, int code, const ViewerArgs& args) {
  // Keys with an action are matched before the exit list, so a listed Down still scrolls.
  switch (code) {
    case key::kUp:
      // Without a bar to move, the row first jumps to the window's edge, so that the step scrolls
      // the text at once.
      if (args.plain) viewer.bar_to_top();
      viewer.bar_up();
      return Outcome::kContinue;
    case key::kDown:
      if (args.plain) viewer.bar_to_bottom();
      viewer.bar_down();
      return Outcome::kContinue;
    case key::kPgUp:
      // Both rows count: rows 0 to 23 give 24 single-line steps. A step that only reloads the
      // block shows no change, so such a page moves 23 lines.
      for (int i = 0; i <= viewer.window().bottom_row - viewer.window().top_row; ++i) viewer.line_up();
      return Outcome::kContinue;
    case key::kPgDn:
      for (int i = 0; i <= viewer.window().bottom_row - viewer.window().top_row; ++i) viewer.line_down();
      return Outcome::kContinue;
    case key::kLeft:
      viewer.shift(-args.step);
      return Outcome::kContinue;
    case key::kRight:
      viewer.shift(args.step);
      return Outcome::kContinue;
    case key::kCtrlLeft:
      viewer.shift(-16);
      return Outcome::kContinue;
    case key::kCtrlRight:
      viewer.shift(16);
      return Outcome::kContinue;
    case key::kHome:
      viewer.set_offset(1);
      return Outcome::kContinue;
    case key::kEnd:
      // With lines of 90 columns in an 80-column window this is 10.
      viewer.set_offset(viewer.max_offset());
      return Outcome::kContinue;
    case key::kCtrlPgUp:
      viewer.top_of_file();
      return Outcome::kContinue;
    case key::kCtrlPgDn:
      viewer.end_of_file();
      return Outcome::kContinue;
    case key::kEnter:
    case key::kEsc:
      return Outcome::kExit;
    case 0:
      return Outcome::kContinue;
    default:
      // Codes above 127, such as 141 for F1, must be narrowed to char to match the list's
      // characters.
      return args.exit_keys.find(static_cast<char>(code)) != std::string::npos ? Outcome::kExit
                                                                               : Outcome::kContinue;
  }
}

ViewerWindow window_of(const ViewerArgs& args) {
  return ViewerWindow{args.top_row,  args.left_col, args.bottom_row, args.right_col, args.normal_attr,
                      args.bar_attr, args.plain,    args.step,       args.max_width};
}

int run_key_loop(TextViewer& viewer, const ViewerArgs& args, const ViewerIo& io) {
  const int left_col = viewer.window().left_col;
  for (;;) {
    viewer.draw_if_needed();
    if (!args.plain) viewer.paint_bar(viewer.window().bar_attr);
    io.present(platform::CursorState{viewer.bar_row(), left_col, true});
    const auto stroke = io.read_key();
    // The bar is taken off before the key acts, while bar_row() still names the row it was painted
    // on.
    if (!args.plain) viewer.paint_bar(viewer.window().normal_attr);
    const int code = stroke ? viewer_key_code(*stroke) : key::kEsc;
    if (!stroke || act(viewer, code, args) == Outcome::kExit) return code;
  }
}

}  // namespace

std::string view_file(const std::filesystem::path& host_path, const ViewerArgs& args, const ViewerIo& io) {
  FileReader file;
  if (!file.open(host_path).ok()) return {};
  TextViewer viewer(file, io.cells, window_of(args));
  viewer.start(args.start_line);
  const int code = run_key_loop(viewer, args, io);
  // Show the window as it was left: without the bar.
  io.present(platform::CursorState{viewer.bar_row(), viewer.window().left_col, true});
  return std::string(1, static_cast<char>(code));
}

std::string DISPFILE(Context& ctx, std::string_view file_name, int top_row, int left_col, int bottom_row,
                     int right_col, int start_line, int normal_attr, int bar_attr, std::string_view exit_keys,
                     bool plain, int step, int max_width) {
  const auto host_path = ctx.drives.resolve_existing(file_name);
  if (!host_path) return {};
  ViewerArgs args{top_row,    left_col,    bottom_row, right_col,
                  start_line, normal_attr, bar_attr,   std::string(exit_keys),
                  plain,      step,        max_width};
  // The lambda below borrows this pointer; ownership stays where it was.
  platform::Terminal* terminal = ctx.terminal ? ctx.terminal.get() : ctx.console.terminal();
  ViewerIo io{ctx.console.cells(),
              [&ctx](platform::CursorState cursor) {
                ctx.console.set_cursor(cursor.row, cursor.col);
                ctx.console.refresh();
              },
              [terminal]() -> std::optional<platform::KeyStroke> {
                // With no terminal the first page is still drawn, then the viewing ends with the
                // Esc code.
                if (!terminal) return std::nullopt;
                return terminal->read_key(-1);
              }};
  return view_file(*host_path, args, io);
}

}  // namespace tarsel::viewer
