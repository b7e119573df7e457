#pragma once
// BROWSE(): the catalogue browsed by type, TYPE.NTX active on entry. On
// return the record pointer stands on the product the user picked; the last
// key is Esc when the user left without picking.
#include "services/context.h"

namespace tarsel::screens {

void BROWSE(Context& ctx);

}  // namespace tarsel::screens
