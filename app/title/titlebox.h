#pragma once
// TITLEBOX(lines): closes the title area at the top of a full-screen double
// frame. Draws, in the current colour, a frame from (0, 0) to (lines + 1, 79)
// with the characters 201 205 187 186 185 205 204 186, leaving its inside as
// it is; its bottom line joins the outer frame with T pieces.
#include "services/context.h"

namespace tarsel::title {

void TITLEBOX(Context& ctx, int lines);

}  // namespace tarsel::title
