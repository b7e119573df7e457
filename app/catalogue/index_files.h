#pragma once
// The seven index files that the index builder writes in the program
// directory, with the key expression texts stored in them as written.
#include <span>
#include <string_view>

namespace tarsel::catalogue {

struct IndexDefinition {
  std::string_view file;        // "NAME.NTX"
  std::string_view table;       // alias of the table it belongs to
  std::string_view expression;  // the key expression text
};

inline constexpr IndexDefinition kTypeIndex{"TYPE.NTX", "DBUTIL", "uppe(type)"};
inline constexpr IndexDefinition kNameIndex{"NAME.NTX", "DBUTIL", "uppe(name)"};
inline constexpr IndexDefinition kVendorIndex{"VENDOR.NTX", "DBUTIL", "uppe(vendor)"};
inline constexpr IndexDefinition kLibNameIndex{"LIBNAME.NTX", "DBUTIL", "catname"};
inline constexpr IndexDefinition kRelDateIndex{"RELDATE.NTX", "DBUTIL", "reldate"};
inline constexpr IndexDefinition kAddDateIndex{"ADDDATE.NTX", "DBUTIL", "adddate"};
inline constexpr IndexDefinition kTypesIndex{"DBTYPES.NTX", "DBTYPES", "uppe(type)"};
// The file-type index of the combined edition: types within their library.
inline constexpr IndexDefinition kTypesIndexOmnibus{"DBTYPES.NTX", "DBTYPES", "library+uppe(type)"};

// The six catalogue indexes in the order the index builder writes them.
std::span<const IndexDefinition> catalogue_indexes();
// DBTYPES.NTX of the edition named by DATABASE.
const IndexDefinition& types_index(std::string_view database);

// Its presence alone tells the start-up that the indexes exist.
inline constexpr std::string_view kIndexPresenceFile = "NAME.NTX";

}  // namespace tarsel::catalogue
