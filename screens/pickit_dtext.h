#pragma once
// DTEXT(top, left, bottom, right, name): the text `name` wrapped into lines
// of right - left columns (tab stops every 4 columns, word wrap), one line
// per row from `top` to bottom - 1, each at column `left` and padded with
// blanks to the full width; rows past the end of the text are written as
// blanks. In the combined (OMNIBUS) edition the text wrapped is the current
// record's LIBRARY, trimmed, a colon and two blanks, then `name`. Writes in
// the colour in force and returns the empty text.
#include <string>
#include <string_view>

#include "services/context.h"

namespace tarsel::screens {

std::string DTEXT(Context& ctx, int top, int left, int bottom, int right, std::string_view name);

}  // namespace tarsel::screens
