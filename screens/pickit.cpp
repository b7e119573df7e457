// Placeholder until the pick list arrives: leaves as if Esc was pressed.
#include "screens/pickit.h"

#include "app/catalogue/tables.h"
#include "services/screen/key_codes.h"

namespace tarsel::screens {

void PICKIT(Context& ctx, std::string&, int&) {
  ctx.db.select(catalogue::kTypesArea);
  ctx.console.keyboard().set_last_key(screen::key::kEsc);
}

}  // namespace tarsel::screens
