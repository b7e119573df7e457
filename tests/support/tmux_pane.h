#pragma once
// A program run on a real terminal for end-to-end tests: a detached tmux
// pane on a server of its own, keys sent by their tmux names, the pane read
// back as text. When the program ends the pane prints "PANE-DONE" and stays.
//
//   if (!testing::tmux_available()) GTEST_SKIP() << "tmux is not installed";
//   testing::TmuxPane pane(dir.path(), "./tarsel");
//   ASSERT_TRUE(pane.shows("Enter selection:"));
//   pane.keys("3");
//   pane.keys("Down Enter");
#include <filesystem>
#include <string>

#include "tests/support/command_output.h"

namespace tarsel::testing {

bool tmux_available();
// `text` in single quotes for the shell.
std::string shell_quoted(const std::string& text);

class TmuxPane {
 public:
  // Runs the shell command line `command` in `dir` in a pane of cols x rows.
  TmuxPane(const std::filesystem::path& dir, const std::string& command, int cols = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The pane's rows as UTF-8, joined by '\n'.
  std::string pane() const;
  // One row of the pane (empty past the last).
  std::string row(int row) const;
  // tmux key names separated by blanks: "3", "Down Enter", "Escape", "F1".
  // Sent once the program has drawn its screen and waits (see settle()).
  void keys(const std::string& names) const;
  // Text typed as it stands (no key names), sent like keys().
  void literal(const std::string& text) const;
  // Waits up to `timeout_ms` for the pane to show, or no longer show, `text`.
  bool shows(const std::string& text, int timeout_ms = 5000) const;
  bool lacks(const std::string& text, int timeout_ms = 5000) const;
  // Waits up to `timeout_ms` for row `row` to read `text` (trailing blanks
  // ignored).
  bool row_reads(int row, const std::string& text, int timeout_ms = 5000) const;
  // A tmux format of the pane, such as "#{alternate_on}" (1 while the
  // alternate screen is shown) or "#{cursor_flag}" (1 while the cursor is
  // visible), without the line end.
  std::string format(const std::string& fmt) const;
  // Appends from now on every byte the program sends to the terminal (its
  // raw output, escape sequences included) to `file`.
  void record_output(const std::filesystem::path& file) const;
  // Makes the pane's window cols x rows, as a user resizing the terminal.
  void resize(int cols, int rows) const;
  // True once the program has ended.
  bool ended(int timeout_ms = 5000) const { return shows("PANE-DONE", timeout_ms); }

 private:
  std::string tmux(const std::string& args) const;
  void settle() const;

  std::string socket_;
};

}  // namespace tarsel::testing
