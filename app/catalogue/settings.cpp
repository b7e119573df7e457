/*
 * substr stops at the text's end, so shorter names simply compare unequal.
 */
#include "app/catalogue/settings.h"

namespace tarsel::catalogue {

bool is_omnibus(std::string_view database) { return database.substr(0, kOmnibus.size()) == kOmnibus; }

}  // namespace tarsel::catalogue
