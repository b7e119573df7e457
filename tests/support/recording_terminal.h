#pragma once
// A headless terminal that also keeps every screen it was shown, for tests
// of messages that a later screen replaces ("Searching for next entry..."
// while a skip runs).
//
//   auto& term = testing::use_recording_terminal(*ctx);
//   ... run the screen ...
//   EXPECT_TRUE(term.row_was_shown(23, 1, "Searching for next entry...", 0x70));
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_terminal.h"
#include "services/context.h"

namespace tarsel::testing {

class RecordingTerminal : public platform::HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  void present(const platform::Cells& cells, platform::CursorState cursor) override;

  const std::vector<platform::Cells>& shown() const { return shown_; }
  // The texts (UTF-8) shown at (row, col) with `length` cells, one per
  // distinct screen, in order.
  std::vector<std::string> texts_at(int row, int col, int length) const;
  // True when some screen showed `text` at (row, col), every cell of it in
  // `attr` (any attribute when attr < 0).
  bool was_shown(int row, int col, std::string_view text, int attr = -1) const;
  void forget() { shown_.clear(); }

 private:
  std::vector<platform::Cells> shown_;
};

// Replaces the context's terminal (made by make_test_context) with a
// recording one holding the same keys script: none yet.
RecordingTerminal& use_recording_terminal(Context& ctx, bool color = true);

}  // namespace tarsel::testing
