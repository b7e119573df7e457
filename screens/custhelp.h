#pragma once
// CUSTHELP(): the about screen of the maker, Norvane, and its distributors.
// Waits for one key (a key typed earlier ends it at once), then returns with
// the screen as drawn and the colour NORM; the caller redraws its own.
#include "services/context.h"

namespace tarsel::screens {

void CUSTHELP(Context& ctx);

}  // namespace tarsel::screens
