// Fuzzes the request-to-query layer: the input is a request target
// ("/product/12/archive/3?by=name&q=..."), its query decoded by the HTTP
// library as the server decodes it. Every path part is read as a number,
// the parameters as a product query; a query taken must come back the same
// from the parameters its own links give, and every text the query holds
// must come out of the HTML escaping without a character that could open
// markup.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "platform/cp437.h"
#include "web/html_text.h"
#include "web/request_query.h"

namespace {

using namespace tarsel::web;

bool same(const ProductQuery& a, const ProductQuery& b) {
  const bool dated = a.lookup == Lookup::kReleased || a.lookup == Lookup::kChanged;
  return a.lookup == b.lookup && a.text == b.text && a.whole_key == b.whole_key && a.offset == b.offset &&
         a.limit == b.limit && (!dated || a.date == b.date);
}

void check_escaped(const std::string& text) {
  const std::string escaped = html(visible_utf8(text));
  if (escaped.find_first_of("<>\"'") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  const auto question = target.find('?');
  const std::string path = target.substr(0, question);
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    (void)path_number(std::string_view(path).substr(at, slash - at));
    at = slash + 1;
  }
  Params params;
  if (question != std::string::npos) httplib::detail::parse_query_text(target.substr(question + 1), params);
  const auto parsed = product_query(params, 2027);
  if (const auto* query = std::get_if<ProductQuery>(&parsed)) {
    Params again;
    httplib::detail::parse_query_text(query_string(*query, page_number(*query)), again);
    const auto reparsed = product_query(again, 2027);
    const auto* second = std::get_if<ProductQuery>(&reparsed);
    if (!second || !same(*query, *second)) std::abort();
    check_escaped(tarsel::platform::cp437_to_utf8(query->text));
  }
  check_escaped(target);
  return 0;
}
