/*
 * Wraps the text once and then loops: draw the window, wait for a key, move the index of the top
 * line. The key cases move that index freely, and one clamp at the end of the loop brings it back
 * into range before the next draw.
 */
#include "services/screen/memoedit.h"

#include <algorithm>

#include "services/screen/key_codes.h"
#include "services/screen/memoline.h"

namespace tarsel::screen {
namespace {

void draw(Console& console, const std::vector<std::string>& lines, int first, int top, int left, int bottom,
          int right) {
  const auto width = static_cast<std::size_t>(right - left + 1);
  for (int r = top; r <= bottom; ++r) {
    const std::size_t i = static_cast<std::size_t>(first + r - top);
    std::string shown = i < lines.size() ? lines[i] : std::string();
    // Padding to the full width, also for rows past the text, wipes what stood there before.
    shown.resize(width, ' ');
    console.say(r, left, shown);
  }
  console.set_cursor(top, left);
}

}  // namespace

std::string MEMOEDIT(Console& console, std::string_view text, int top, int left, int bottom, int right) {
  if (bottom < top || right < left) return std::string(text);
  const int height = bottom - top + 1;
  const std::vector<std::string> lines = wrapped_lines(text, right - left + 1);
  // The highest top line that still fills the window: four lines in two rows give 2, and a text
  // that fits gives 0.
  const int last_first = std::max(0, static_cast<int>(lines.size()) - height);
  int first = 0;
  for (;;) {
    draw(console, lines, first, top, left, bottom, right);
    switch (console.keyboard().wait_key()) {
      case key::kEsc:
      // Ctrl+End has the same code, 23, so it ends the window too.
      case key::kCtrlW:
        return std::string(text);
      case key::kUp:
        --first;
        break;
      case key::kDown:
        ++first;
        break;
      case key::kPgUp:
        first -= height;
        break;
      case key::kPgDn:
        first += height;
        break;
      case key::kCtrlPgUp:
      case key::kHome:
        first = 0;
        break;
      case key::kCtrlPgDn:
      case key::kEnd:
        first = last_first;
        break;
      default:
        break;
    }
    first = std::clamp(first, 0, last_first);
  }
}

}  // namespace tarsel::screen
