#pragma once
// The read-only text window MEMOEDIT(text, top, left, bottom, right, false):
// the text wrapped to the window's width; Up, Down, PgUp, PgDn, Ctrl+PgUp,
// Ctrl+PgDn, Home and End scroll; nothing can be changed; Esc or Ctrl+W
// ends it. The result is the text.
#include <string>
#include <string_view>

#include "services/screen/console.h"

namespace tarsel::screen {

std::string MEMOEDIT(Console& console, std::string_view text, int top, int left, int bottom, int right);

}  // namespace tarsel::screen
