#pragma once
// CREPORT(): the reports and conversion menu; returns to the main menu.
#include "services/context.h"

namespace tarsel::reports {

void CREPORT(Context& ctx);

}  // namespace tarsel::reports
