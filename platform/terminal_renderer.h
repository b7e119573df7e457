#pragma once
// Turns the 80x25 cells into the bytes an ANSI terminal needs to show them:
// cursor moves, 16-colour SGR attributes and the UTF-8 glyph of every code
// page 437 character (or, for a terminal whose character set is not UTF-8,
// the line-drawing set and the nearest ASCII: terminal_glyphs.h). It
// remembers what it last sent, so an update carries only the cells that
// changed.
#include <optional>
#include <string>

#include "platform/cells.h"
#include "platform/terminal.h"
#include "platform/terminal_glyphs.h"

namespace tarsel::platform {

class TerminalRenderer {
 public:
  // `color` false draws the attributes as a monochrome adapter shows them:
  // normal, bright, underline (blue foreground), inverse, blank.
  explicit TerminalRenderer(bool color = true, GlyphSet glyphs = GlyphSet::kUtf8)
      : color_(color), glyphs_(glyphs) {}

  // Bytes that bring the terminal from what was sent last to `cells`, and
  // place and show or hide the cursor.
  std::string update(const Cells& cells, CursorState cursor);
  // The next update sends every cell (after the terminal was cleared, resized
  // or handed to another program).
  void invalidate() { shown_.reset(); }

  // The SGR sequence of one attribute byte (no reset of what came before).
  std::string attribute_sequence(std::uint8_t attr) const;

 private:
  // One cell's character; switches between the line-drawing and the ASCII
  // set as needed (`drawing` says which is selected).
  void append_glyph(std::string& out, std::uint8_t ch, bool& drawing) const;

  bool color_;
  GlyphSet glyphs_;
  std::optional<Cells> shown_;
};

}  // namespace tarsel::platform
