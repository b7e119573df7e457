#pragma once
// Turns the 80x25 cells into the bytes an ANSI terminal needs to show them:
// cursor moves, 16-colour SGR attributes and the UTF-8 glyph of every code
// page 437 character. It remembers what it last sent, so an update carries
// only the cells that changed.
#include <optional>
#include <string>

#include "platform/cells.h"
#include "platform/terminal.h"

namespace tarsel::platform {

class TerminalRenderer {
 public:
  // `color` false draws the attributes as a monochrome adapter shows them:
  // normal, bright, underline (blue foreground), inverse, blank.
  explicit TerminalRenderer(bool color = true) : color_(color) {}

  // Bytes that bring the terminal from what was sent last to `cells`, and
  // place and show or hide the cursor.
  std::string update(const Cells& cells, CursorState cursor);
  // The next update sends every cell (after the terminal was cleared, resized
  // or handed to another program).
  void invalidate() { shown_.reset(); }

  // The SGR sequence of one attribute byte (no reset of what came before).
  std::string attribute_sequence(std::uint8_t attr) const;

 private:
  bool color_;
  std::optional<Cells> shown_;
};

}  // namespace tarsel::platform
