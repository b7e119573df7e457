#pragma once
// Selects the colour held in one of the colour settings (NORM, HI,
// REVERSE), as "set color to &norm" does; a setting that holds no text
// changes nothing.
#include <string_view>

#include "services/context.h"

namespace tarsel::screens {

void use_colour(Context& ctx, std::string_view setting);

}  // namespace tarsel::screens
