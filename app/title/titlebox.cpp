/*
 * Draws the title frame, leaving `lines` rows free inside it.
 */
#include "app/title/titlebox.h"

namespace tarsel::title {

void TITLEBOX(Context& ctx, int lines) {
  // The characters run clockwise from the top left corner, so B9 and CC are the bottom corners.
  ctx.console.box(0, 0, lines + 1, 79, "\xC9\xCD\xBB\xBA\xB9\xCD\xCC\xBA");
}

}  // namespace tarsel::title
