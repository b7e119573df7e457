/*
 * Keeps a copy of the screens passed to present() and answers questions about them afterwards, so
 * a test can look for a message that has since been overdrawn. Cells are compared as UTF-8 text
 * decoded from code page 437.
 */
#include "tests/support/recording_terminal.h"

#include "platform/cp437.h"

namespace tarsel::testing {
namespace {

// Cells past the right edge are left out, so the text can be shorter than asked: column 78 with
// length 5 gives two cells of an 80-column row.
std::string text_of(const platform::Cells& cells, int row, int col, int length) {
  std::string out;
  for (int c = col; c < col + length && c < platform::kCols; ++c)
    platform::append_utf8(out, platform::cp437_to_unicode(platform::cell_at(cells, row, c).ch));
  return out;
}

}  // namespace

void RecordingTerminal::present(const platform::Cells& cells, platform::CursorState cursor) {
  HeadlessTerminal::present(cells, cursor);
  // Only a repeat of the screen just before is dropped: A, A, B, A is kept as A, B, A. A call that
  // moves only the cursor adds nothing.
  if (shown_.empty() || shown_.back() != cells) shown_.push_back(cells);
}

std::vector<std::string> RecordingTerminal::texts_at(int row, int col, int length) const {
  std::vector<std::string> out;
  for (const platform::Cells& cells : shown_) {
    std::string t = text_of(cells, row, col, length);
    // Screens that differ only elsewhere give the same text here, so neighbouring equal texts are
    // merged.
    if (out.empty() || out.back() != t) out.push_back(std::move(t));
  }
  return out;
}

bool RecordingTerminal::was_shown(int row, int col, std::string_view text, int attr) const {
  const std::string wanted(text);
  for (const platform::Cells& cells : shown_) {
    if (text_of(cells, row, col, static_cast<int>(text.size())) != wanted) continue;
    bool attrs_match = true;
    // A negative attr ends this loop before its first step, leaving the match true. Text and
    // attribute must agree on the same screen; otherwise the search goes on to later ones.
    for (int c = col; attr >= 0 && c < col + static_cast<int>(text.size()); ++c)
      attrs_match = attrs_match && platform::cell_at(cells, row, c).attr == attr;
    if (attrs_match) return true;
  }
  return false;
}

RecordingTerminal& use_recording_terminal(Context& ctx, bool color) {
  auto terminal = std::make_unique<RecordingTerminal>(color);
  RecordingTerminal& ref = *terminal;
  ctx.terminal = std::move(terminal);
  // The assignment above lets go of the previous terminal, so the console has to be pointed at the
  // new one. ref stays good because moving the pointer does not move the object.
  ctx.console.attach(ctx.terminal.get());
  return ref;
}

}  // namespace tarsel::testing
