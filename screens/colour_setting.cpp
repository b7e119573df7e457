/*
 * Looks a colour setting up by name and passes its text to the console.
 */
#include "screens/colour_setting.h"

namespace tarsel::screens {

void use_colour(Context& ctx, std::string_view setting) {
  const tables::Value* colour = ctx.db.memory().find(setting);
  if (colour && colour->is_text()) ctx.console.set_color(colour->as_text());
}

}  // namespace tarsel::screens
