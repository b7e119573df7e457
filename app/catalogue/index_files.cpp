/*
 * Hands out the index descriptions: the six catalogue ones as a span over a static array, valid
 * after the return, and the file-type one by edition.
 */
#include "app/catalogue/index_files.h"

#include "app/catalogue/settings.h"

namespace tarsel::catalogue {

std::span<const IndexFile> catalogue_indexes() {
  static constexpr IndexFile kAll[] = {kTypeIndex,    kNameIndex,    kVendorIndex,
                                       kLibNameIndex, kRelDateIndex, kAddDateIndex};
  return kAll;
}

const IndexFile& types_index(std::string_view database) {
  return is_omnibus(database) ? kTypesIndexOmnibus : kTypesIndex;
}

}  // namespace tarsel::catalogue
