#pragma once
// CENTER(row, string): writes the text on `row`, in the colour in force,
// from column (80 - length) / 2 rounded down; the cursor stays on that row
// after the text. An empty text only moves the cursor to the row. Returns 0.
#include <string_view>

#include "services/context.h"

namespace tarsel::title {

int CENTER(Context& ctx, int row, std::string_view text);

// The column CENTER starts a text of `length` characters in.
int centred_column(int length);

}  // namespace tarsel::title
