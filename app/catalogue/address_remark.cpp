/*
 * Turns an address state into a fixed-width remark by its first character alone. The result views
 * static storage, so it outlives the argument.
 */
#include "app/catalogue/address_remark.h"

namespace tarsel::catalogue {

std::string_view address_remark(std::string_view good_address) {
  static constexpr std::string_view kNone = "                             ";
  // front() is undefined on an empty view, so this case leaves first.
  if (good_address.empty()) return kNone;
  switch (good_address.front()) {
    case 'N':
      return "Last known data for vendor   ";
    case 'M':
      return "Moved, no forwarding address ";
    case 'U':
      return "Vendor unknown to Post Office";
    default:
      return kNone;  // "Y" (a good address) and anything else
  }
}

}  // namespace tarsel::catalogue
