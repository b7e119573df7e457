#pragma once
// BROWSE(): the whole catalogue, one row per product, in the order of the
// active index (TYPE.NTX, set by the caller), opened on the current record:
// type, name, release date and size under their headings, between the
// title line and two inverse help lines. Enter or Esc ends it; the table is
// then on the highlighted product and the last key tells which ended it.
#include "services/context.h"

namespace tarsel::screens {

void BROWSE(Context& ctx);

}  // namespace tarsel::screens
