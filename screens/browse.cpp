// Placeholder until the browse arrives: leaves as if Esc was pressed.
#include "screens/browse.h"

#include "services/screen/key_codes.h"

namespace tarsel::screens {

void BROWSE(Context& ctx) { ctx.console.keyboard().set_last_key(screen::key::kEsc); }

}  // namespace tarsel::screens
