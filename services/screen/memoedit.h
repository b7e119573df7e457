#pragma once
// The read-only text window MEMOEDIT(text, top, left, bottom, right, false):
// the text wrapped to the window's width; Up, Down, PgUp, PgDn, Ctrl+PgUp,
// Ctrl+PgDn, Home and End scroll; nothing can be changed; Esc or Ctrl+W
// ends it. The result is the text.
#include <string>
#include <string_view>

#include "services/screen/console.h"

namespace tarsel::screen {

std::string memoedit_view(Console& console, std::string_view text, int top, int left, int bottom, int right);

// The same under the name the application's operations use (read-only is the only mode).
inline std::string MEMOEDIT(Console& console, std::string_view text, int top, int left, int bottom,
                            int right) {
  return memoedit_view(console, text, top, left, bottom, right);
}

}  // namespace tarsel::screen
