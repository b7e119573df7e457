#pragma once
// What the web pages ask of a catalogue session: the main menu's look-ups
// as result pages with a count, a product with every field the record
// screen shows, and the file types as the pick list lists them. The
// look-ups go through the table services as the menu's do (the look-up's
// index made active, its seek, soft seek for dates; for the free text the
// menu's filter and scan in stored order), so they find the same products.
// Texts come back in UTF-8, trailing blanks removed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/context.h"
#include "services/tables/date.h"

namespace tarsel::web {

enum class Lookup { kName, kVendor, kType, kLibName, kReleased, kChanged, kFreeText };

struct ProductQuery {
  Lookup lookup = Lookup::kName;
  // The look-up text in code page 437, as typed: the look-up trims it and
  // puts it in upper case, as the menu does.
  std::string text;
  // With `whole_key` only keys equal to the whole text match (the other
  // products of a vendor or a type), not every key it begins.
  bool whole_key = false;
  // Released or changed since; blank: every product, the most recent first.
  tables::Date date;
  std::size_t offset = 0;
  std::size_t limit = 50;
};

struct ProductRow {
  std::uint32_t recno = 0;
  std::string name, vendor, type, catname;
  tables::Date released;
  std::string released_shown;  // as the record screen shows it (mm/dd/yy)
  std::string file_size;       // as the record screen shows it
};

struct ResultPage {
  std::size_t total = 0;   // products found
  std::size_t offset = 0;  // of the first row
  std::vector<ProductRow> rows;
};

struct ProductDetail {
  std::uint32_t recno = 0;
  bool deleted = false;
  bool on_disc = false;  // CATNAME not blank
  std::string name, vendor, address1, address2, address3, country, phones, web, address_remark;
  std::string type, price, file_size, catname;
  std::string archive_file;  // CATNAME trimmed + ".ZIP", the archive's name on the disc
  tables::Date released, changed;
  std::string released_shown, changed_shown;
  // Wrapped as the record screen wraps them (74 columns, tab stops of 4).
  std::vector<std::string> description, more_info;
  // The vendor and type as stored, for the look-ups of the same vendor
  // and type (code page 437).
  std::string vendor_key, type_key;
  std::string catname_key;  // CATNAME as stored, which names the archive
};

struct FileType {
  std::string code;  // trimmed
  std::vector<std::string> definition;
};

ResultPage find_products(Context& ctx, const ProductQuery& query);
// nullopt for a record number that the catalogue does not hold.
std::optional<ProductDetail> product_detail(Context& ctx, std::uint32_t recno);
// The file types in the order of DBTYPES.NTX.
std::vector<FileType> file_types(Context& ctx);

// The shortest and longest look-up texts taken (the menu's field holds 10
// or 15 characters; longer ones are allowed, up to this).
inline constexpr std::size_t kMaxLookupText = 100;
inline constexpr std::size_t kMaxPageSize = 1000;

}  // namespace tarsel::web
