#pragma once
// The maker of the catalogue, Norvane: the telephone and fax numbers shown on
// the main menu and on the about screen.
#include <string_view>

namespace tarsel::catalogue {

inline constexpr std::string_view kMakerTelephone = "(555) 010-4270";
inline constexpr std::string_view kMakerFax = "(555) 010-4271";

}  // namespace tarsel::catalogue
