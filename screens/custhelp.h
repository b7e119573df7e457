#pragma once
// CUSTHELP(): the about screen; returns to the main menu.
#include "services/context.h"

namespace tarsel::screens {

void CUSTHELP(Context& ctx);

}  // namespace tarsel::screens
