#pragma once
// Substring search over a join of texts without building the joined text:
// a match may begin in one part and end in a later one. With upper_case the
// parts are searched as if upper-cased (a to z only), so a needle holding
// a lower-case letter a to z never matches. An empty needle never matches.
#include <span>
#include <string_view>

namespace tarsel::tables {

// False when `needle` can occur in no join (empty, or holding a lower-case
// letter when searched as if upper-cased).
bool can_occur(std::string_view needle, bool upper_case);

bool occurs_in_join(std::string_view needle, std::span<const std::string_view> parts, bool upper_case);

}  // namespace tarsel::tables
