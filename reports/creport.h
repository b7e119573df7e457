#pragma once
// CREPORT: the reports and conversion menu of main-menu choice 0. Offers
// the type listing, the disk list, the columnar and delimited conversions of
// the catalogue, and printing or reading the README file; shows its menu
// again after each action and returns on R or Esc. It works on the current
// work area (the catalogue), closes its indexes on entry and removes any
// filter after each action; what the actions leave behind (the type
// listing's index and open file, the switches) stays.
#include <string_view>

#include "services/context.h"

namespace tarsel::reports {

inline constexpr std::string_view kMenuTitleSuffix = " Reports and Conversion Menu";
inline constexpr std::string_view kSelectionCheck = "choice$'123456R'";
inline constexpr std::string_view kLibraryCheck = "ansr$'AL'";
inline constexpr std::string_view kLibraryFilter = "disknum<>0";
inline constexpr std::string_view kLibraryQuestion =
    "Include only products in Library (L), or all products (A)?";
inline constexpr std::string_view kMissingReadme =
    "Sorry, can't find the README file. Press any key to continue.";
inline constexpr std::string_view kReadmeFile = "readme";

void CREPORT(Context& ctx);

}  // namespace tarsel::reports
