#pragma once
// The line break of every file the reports and conversions write: CR LF.
#include <string_view>

namespace tarsel::reports {

inline constexpr std::string_view kLineBreak = "\r\n";

}  // namespace tarsel::reports
