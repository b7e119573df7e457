#pragma once
// CENTER(row, string): writes the text on `row`, in the colour in force,
// from column (80 - length) / 2 rounded down; the cursor stays on that row
// after the text. An empty text only moves the cursor to the row. Returns 0.
#include <string_view>

#include "services/context.h"

namespace tarsel::title {

int CENTER(Context& ctx, int row, std::string_view text);

// The column a centred text of `length` characters starts in: `centre`
// minus half the length, the whole expression truncated to a whole number
// (never left of column 0). With the centre 40 this is the column of CENTER,
// (80 - length) / 2 rounded down; some screens centre on column 39.
int centred_column(int length, int centre = 40);

}  // namespace tarsel::title
