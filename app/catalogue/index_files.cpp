/*
 * Gathers the constant index definitions into one list and picks the file-type index by edition.
 */
#include "app/catalogue/index_files.h"

#include "app/catalogue/settings.h"

namespace tarsel::catalogue {

std::span<const IndexDefinition> catalogue_indexes() {
  // Static storage keeps the array alive behind the returned span.
  static constexpr IndexDefinition kAll[] = {kTypeIndex,    kNameIndex,    kVendorIndex,
                                       kLibNameIndex, kRelDateIndex, kAddDateIndex};
  return kAll;
}

const IndexDefinition& types_index(std::string_view database) {
  return is_omnibus(database) ? kTypesIndexOmnibus : kTypesIndex;
}

}  // namespace tarsel::catalogue
