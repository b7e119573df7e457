#pragma once
// The real display and keyboard: the Linux terminal on standard input and
// output, in raw mode on the alternate screen.
//
// The terminal is given back as it was on every way out: destruction (the
// normal end and a ProgramExit that unwinds to the entry point), exit(),
// SIGQUIT and the crash signals (the signal is then raised again with its
// default action). SIGINT, SIGTERM and SIGHUP end the program orderly at
// its next wait for a key, through a ProgramExit, so that the entry point
// closes and puts in place every file before it gives the terminal back
// and ends by the signal (end_by_end_signal); a second one ends it at once. SIGTSTP gives the terminal back
// before the process stops; on SIGCONT raw mode returns and the whole screen
// is drawn again. A terminal smaller than 80x25 shows a one-line request to
// enlarge it until SIGWINCH reports a size large enough (keys are dropped
// meanwhile; Ctrl+C ends the program as SIGINT does); a larger one shows
// the screen at its top left. Only one LinuxTerminal may exist at a time.
#include <termios.h>

#include <memory>

#include "platform/drives.h"
#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "platform/terminal_renderer.h"

namespace tarsel::platform {

class LinuxTerminal : public Terminal {
 public:
  // nullptr when standard input or output is not a terminal.
  static std::unique_ptr<LinuxTerminal> open(const EnvLookup& env);
  ~LinuxTerminal() override;
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  void present(const Cells& cells, CursorState cursor) override;
  std::optional<KeyStroke> read_key(int timeout_ms) override;
  void bell() override;
  void discard_pending_input() override;
  // The first SIGINT, SIGTERM or SIGHUP that came, 0 before one did. It
  // ends the program at its next wait for a key (read_key throws
  // ProgramExit with 128 + the signal); a second one ends it at once.
  static int end_signal();
  // After everything is closed and the terminal given back: ends the
  // process by that signal's default action, when one came.
  static void end_by_end_signal();
  bool color_display() const override { return color_; }
  // Leaves raw mode for a child process, the program's screen still shown
  // and the cursor where the program left it...
  void suspend() override;
  // ...and takes the terminal back with a full repaint.
  void resume() override;
  void hold_until_key() override;

 private:
  LinuxTerminal(int in_fd, int out_fd, const termios& saved, bool color, GlyphSet glyphs);
  void enter();
  void leave();
  void handle_signal_flags();
  void check_size();
  void repaint();
  void write_all(const std::string& bytes) const;

  int in_fd_, out_fd_;
  termios saved_;
  bool color_;
  bool active_ = false;
  bool lent_ = false;  // to a child, between suspend() and resume()
  bool too_small_ = false;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  Cells cells_{};
  CursorState cursor_{};
};

}  // namespace tarsel::platform
