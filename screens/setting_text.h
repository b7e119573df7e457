#pragma once
// The text a public setting holds (NORM, HI, REVERSE, TITLE, CNOTICE,
// DATABASE); empty while it holds anything else, such as the false of a
// setting that nothing has assigned.
#include <string>
#include <string_view>

#include "services/context.h"

namespace tarsel::screens {

std::string setting_text(const Context& ctx, std::string_view name);

}  // namespace tarsel::screens
