#pragma once
// The display and keyboard backend. The real one drives a Linux terminal
// (raw mode, escape sequences); the headless one, for tests, takes keys from
// a script and keeps the cells for the test to read back.
#include <optional>
#include <string_view>

#include "platform/cells.h"
#include "platform/keystroke.h"

namespace tarsel::platform {

struct CursorState {
  int row = 0;
  int col = 0;
  bool visible = true;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the cells; only what changed since the last call needs sending.
  virtual void present(const Cells& cells, CursorState cursor) = 0;
  // Waits up to timeout_ms (negative: without limit) for one key.
  virtual std::optional<KeyStroke> read_key(int timeout_ms) = 0;
  virtual void bell() = 0;
  // Drops the keys that have reached the terminal but were not read yet
  // (typed ahead). A scripted terminal keeps its script: its keys count as
  // typed after the moment of the call.
  virtual void discard_pending_input() {}
  // True when the display can show colour (stands for the colour adapter).
  virtual bool color_display() const = 0;
  // Hands the terminal to a child process and takes it back with a full
  // repaint. While it is lent, the terminal is in its normal mode with the
  // cursor shown, and the program's screen stays shown: what the child
  // writes appears over it, as on the original system.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // While lent: says kHoldPrompt below the child's output, which stays on
  // the screen, and waits for one key (typed after the call).
  virtual void hold_until_key() {}
  static constexpr std::string_view kHoldPrompt = "Press any key.";
};

}  // namespace tarsel::platform
