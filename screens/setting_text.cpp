/*
 * Looks a setting up among the memory values by name, testing for null before the value is read.
 */
#include "screens/setting_text.h"

namespace tarsel::screens {

std::string setting_text(const Context& ctx, std::string_view name) {
  const tables::Value* value = ctx.db.memory().find(name);
  return value && value->is_text() ? value->as_text() : std::string();
}

}  // namespace tarsel::screens
