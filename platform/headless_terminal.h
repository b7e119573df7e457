#pragma once
// The terminal backend for tests: keys come from a script, the cells that
// were last presented are kept for the test to read back. When the script
// runs out, read_key returns nothing at once (a test never hangs waiting);
// callers that wait without limit treat that as the end of the session.
//
// Scripted keys count as typed when the program asks for them, so that
// discarding the type-ahead keeps them. Keys queued with type_ahead() or
// press_ahead() are typed already: they wait at the front of the script
// until read, and a discard of the pending input drops them.
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace tarsel::platform {

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(bool color = true) : color_(color) {}

  // Queues keys. `text` is typed as characters (code page 437 bytes).
  void type(std::string_view text);
  void press(KeyStroke key) { script_.push_back({key, false}); }
  void press_scan(std::uint8_t scan_code) { press(KeyStroke{0, scan_code}); }
  // Queues keys typed ahead (see above), after the keys queued so far.
  void type_ahead(std::string_view text);
  void press_ahead(KeyStroke key) { script_.push_back({key, true}); }
  std::size_t keys_left() const { return script_.size(); }
  int keys_discarded() const { return discarded_; }

  void present(const Cells& cells, CursorState cursor) override;
  std::optional<KeyStroke> read_key(int timeout_ms) override;
  // Drops the typed-ahead keys at the front of the script.
  void discard_pending_input() override;
  void bell() override { ++bells_; }
  bool color_display() const override { return color_; }
  void suspend() override { ++suspends_; }
  void resume() override { ++resumes_; }
  // Counts the hold and takes the next scripted key, if any.
  void hold_until_key() override;

  // What the last present() showed.
  const Cells& cells() const { return cells_; }
  CursorState cursor() const { return cursor_; }
  // Row `row` as UTF-8 text (code page 437 glyphs), 80 columns.
  std::string row_text(int row) const;
  // The whole screen, 25 lines joined by '\n'.
  std::string screen_text() const;
  std::uint8_t attr(int row, int col) const { return cell_at(cells_, row, col).attr; }
  int bells() const { return bells_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int holds() const { return holds_; }

 private:
  struct ScriptedKey {
    KeyStroke key;
    bool typed_ahead;
  };
  bool color_;
  std::deque<ScriptedKey> script_;
  int discarded_ = 0;
  Cells cells_{};
  CursorState cursor_{};
  int bells_ = 0, suspends_ = 0, resumes_ = 0, holds_ = 0;
};

}  // namespace tarsel::platform
