#pragma once
// The remark that the record screen shows for the state of a vendor's
// address (GOODADDRES): only its first character counts, compared as an
// upper-case letter with exactness off, so "y", "n" and a blank show none.
#include <string_view>

namespace tarsel::catalogue {

inline constexpr int kAddressRemarkWidth = 29;

// 29 characters: the remark, or 29 blanks.
std::string_view address_remark(std::string_view good_address);

}  // namespace tarsel::catalogue
