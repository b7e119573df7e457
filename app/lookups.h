#pragma once
// The main menu's look-ups. Each makes its own index active (or, for the
// free-text search, none and a filter), positions the catalogue and hands
// over to the record screen; each returns to the menu, which draws itself
// again.
#include <string_view>

#include "app/catalogue/index_files.h"
#include "services/context.h"

namespace tarsel::app {

inline constexpr std::string_view kNotFound = "Not found; Strike any key to continue...";

struct TextLookup {
  const catalogue::IndexDefinition& index;
  std::string_view prompt;  // at row 21, column 2
  std::string_view hint;    // at row 22, column 5
};
inline constexpr TextLookup kNameLookup{catalogue::kNameIndex,
                                        "Enter first few letters of the program's name: ",
                                        "(Leave blank to browse programs starting from first)"};
inline constexpr TextLookup kVendorLookup{catalogue::kVendorIndex,
                                          "Enter the first few letters of the vendor's name: ",
                                          "(Leave blank to browse starting from first vendor)"};
inline constexpr TextLookup kLibNameLookup{catalogue::kLibNameIndex,
                                           "Enter first few letters of the programs' library name: ",
                                           "(Leave blank to browse starting with first file)"};

// Choices 1, 2 and 4: the first record whose key begins with the text
// typed (trimmed, in upper case); a blank entry starts at the first.
void text_lookup(Context& ctx, const TextLookup& lookup);
// Choices 5 and 6 on RELDATE.NTX and ADDDATE.NTX: the first record on or
// after the date typed (soft seek), or the most recent one for a blank date.
void date_lookup(Context& ctx, const catalogue::IndexDefinition& index);
// Choice 3: the type pick list, then the products of the chosen type.
void type_lookup(Context& ctx);
// Choice 7: the browse by type, then the product picked.
void browse_by_type(Context& ctx);
// Choice 8: every product in whose twelve searched fields the text occurs.
void free_text_search(Context& ctx);

// The filter of the free-text search; it names the memory value TEXT.
inline constexpr std::string_view kFreeTextFilter =
    "text$uppe(name+vendor+phones+catname+address1+address2+address3+country+price+type+descriptio+advert)";

}  // namespace tarsel::app
