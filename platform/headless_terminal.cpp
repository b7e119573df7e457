/*
 * Feeds a program from a queue of scripted keys and keeps the last screen presented, which can be
 * read back as UTF-8. Reading and discarding both take keys from the front of the queue.
 */
#include "platform/headless_terminal.h"

#include "platform/cp437.h"

namespace tarsel::platform {

void HeadlessTerminal::type(std::string_view text) {
  // Taken as unsigned char so that bytes above 127 do not turn negative.
  for (unsigned char c : text) press(KeyStroke{c, 0});
}

void HeadlessTerminal::type_ahead(std::string_view text) {
  for (unsigned char c : text) press_ahead(KeyStroke{c, 0});
}

void HeadlessTerminal::discard_pending_input() {
  // Stops at the first key not typed ahead; typed-ahead keys behind it stay.
  while (!script_.empty() && script_.front().typed_ahead) {
    script_.pop_front();
    ++discarded_;
  }
}

void HeadlessTerminal::present(const Cells& cells, CursorState cursor) {
  cells_ = cells;
  cursor_ = cursor;
}

std::optional<KeyStroke> HeadlessTerminal::read_key(int /*timeout_ms*/) {
  if (script_.empty()) return std::nullopt;
  const KeyStroke k = script_.front().key;
  script_.pop_front();
  return k;
}

void HeadlessTerminal::hold_until_key() {
  ++holds_;
  // Discarding comes first, so a key typed ahead cannot end the hold.
  discard_pending_input();
  read_key(-1);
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
