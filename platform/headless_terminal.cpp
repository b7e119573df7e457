#include "platform/headless_terminal.h"

#include "platform/cp437.h"

namespace tarsel::platform {

void HeadlessTerminal::type(std::string_view text) {
  for (unsigned char c : text) script_.push_back(KeyStroke{c, 0});
}

void HeadlessTerminal::present(const Cells& cells, CursorState cursor) {
  cells_ = cells;
  cursor_ = cursor;
  ++presents_;
}

std::optional<KeyStroke> HeadlessTerminal::read_key(int /*timeout_ms*/) {
  if (script_.empty()) return std::nullopt;
  KeyStroke k = script_.front();
  script_.pop_front();
  return k;
}

std::string HeadlessTerminal::row_text(int row) const {
  std::string out;
  for (int col = 0; col < kCols; ++col) append_utf8(out, cp437_to_unicode(cell_at(cells_, row, col).ch));
  return out;
}

std::string HeadlessTerminal::screen_text() const {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    if (row) out += '\n';
    out += row_text(row);
  }
  return out;
}

}  // namespace tarsel::platform
