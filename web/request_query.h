#pragma once
// The request-to-query layer: what a request's path parts and parameters
// ask for, checked before anything of the catalogue is touched. Nothing
// of a request ever names a host path: a product is named by its record
// number, an archive member by its place in the archive's listing.
//
//   by    name | vendor | type | file | released | changed | text
//   q     the look-up text (UTF-8, at most kMaxLookupText characters)
//   date  released or changed since: YYYY-MM-DD or mm/dd/yy; empty: all,
//         the most recent first
//   whole 1: only keys equal to the whole text (the same vendor or type)
//   page  1, 2, ...;  size  products per page (1 to kMaxPageSize)
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "web/catalogue_queries.h"

namespace tarsel::web {

using Params = std::multimap<std::string, std::string>;

struct BadRequest {
  std::string reason;  // a short text for the answer's body
};

inline constexpr std::size_t kDefaultPageSize = 25;

std::variant<ProductQuery, BadRequest> product_query(const Params& params, int current_year);

// "1" to "4294967295" without signs, blanks or leading zeros; nullopt else.
std::optional<std::uint32_t> path_number(std::string_view text);

// The name a look-up goes by in `by`, and the page a query shows.
std::string_view lookup_name(Lookup lookup);
std::size_t page_number(const ProductQuery& query);
// The parameters that ask for the same query on another page (URL-encoded).
std::string query_string(const ProductQuery& query, std::size_t page);

}  // namespace tarsel::web
