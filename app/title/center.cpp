/*
 * Centres text on a screen row: centred_column finds the start column and CENTER writes there.
 */
#include "app/title/center.h"

#include <algorithm>

namespace tarsel::title {

int centred_column(int length, int centre) {
  // Dividing by 2.0 keeps the half until the cast: 40 - 39 / 2.0 is 20.5, column 20, where
  // whole-number division would give 21.
  return std::max(0, static_cast<int>(centre - length / 2.0));
}

int CENTER(Context& ctx, int row, std::string_view text) {
  const int col = centred_column(static_cast<int>(text.size()));
  if (text.empty())
    ctx.console.set_cursor(row, col);
  else
    ctx.console.say(row, col, text);
  return 0;
}

}  // namespace tarsel::title
