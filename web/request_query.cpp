/*
 * Turns request parameters into a ProductQuery and a ProductQuery back into parameters.
 * product_query checks the names first and then each value, and stops at the first that fails with
 * a reason for the answer. query_string goes the other way for the links, and both directions use
 * kLookupNames, so a look-up keeps one name. Text is UTF-8 in the request and code page 437 in the
 * query, converted on the way in and again on the way out.
 */
#include "web/request_query.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "platform/cp437.h"

namespace tarsel::web {
namespace {

struct LookupName {
  Lookup lookup;
  std::string_view name;
};
constexpr std::array<LookupName, 7> kLookupNames = {{{Lookup::kName, "name"},
                                                     {Lookup::kVendor, "vendor"},
                                                     {Lookup::kType, "type"},
                                                     {Lookup::kLibName, "file"},
                                                     {Lookup::kReleased, "released"},
                                                     {Lookup::kChanged, "changed"},
                                                     {Lookup::kFreeText, "text"}}};

constexpr std::size_t kMaxPage = 1'000'000'000;

// A missing parameter gives nullopt, an empty one an empty string. The difference counts: without
// `page` the first page is meant, but an empty `page` is refused.
std::optional<std::string> param(const Params& params, const std::string& name) {
  const auto it = params.find(name);
  if (it == params.end()) return std::nullopt;
  return it->second;
}

// Params is a multimap, so a name can occur twice, and param would return just one of the values.
// product_query therefore asks this first.
bool repeated(const Params& params) {
  for (auto it = params.begin(); it != params.end(); ++it)
    if (params.count(it->first) > 1) return true;
  return false;
}

// Takes digits only, up to `most`: "25" passes, while "", "0", "025", "+25" and "25x" do not. Ten
// digits are enough for 4294967295, the largest bound used here.
std::optional<std::size_t> positive_number(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > 10 || text[0] == '0') return std::nullopt;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0 || n > most) return std::nullopt;
  return n;
}

std::optional<tables::Date> iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto part = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + length, n);
    if (ec != std::errc() || end != text.data() + at + length) return std::nullopt;
    return n;
  };
  const auto y = part(0, 4), m = part(5, 2), d = part(8, 2);
  if (!y || !m || !d) return std::nullopt;
  return tables::Date::from_ymd(*y, *m, *d);
}

// Empty or all spaces gives a default Date, which sets no starting day. Eight characters with
// slashes are read as mm/dd/yy, where a blank result counts as an error; anything else must be
// YYYY-MM-DD.
std::optional<tables::Date> since_date(std::string_view text, int current_year) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return tables::Date();
  if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
    const auto d = tables::parse_mmddyy(text, current_year);
    if (d && !d->blank()) return d;
    return std::nullopt;
  }
  return iso_date(text);
}

// The bytes are taken as unsigned so that those from 0x80 up give valid indexes into kHex: 0xE9
// becomes %E9, from 0xE9 >> 4 = 14 and 0xE9 & 15 = 9.
void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::variant<ProductQuery, BadRequest> product_query(const Params& params, int current_year) {
  if (repeated(params)) return BadRequest{"a parameter is given twice"};
  for (const auto& [name, value] : params)
    if (name != "by" && name != "q" && name != "date" && name != "whole" && name != "page" && name != "size")
      return BadRequest{"unknown parameter"};
  ProductQuery query;
  const std::string by = param(params, "by").value_or("name");
  const auto named = std::find_if(kLookupNames.begin(), kLookupNames.end(),
                                  [&](const LookupName& l) { return l.name == by; });
  if (named == kLookupNames.end()) return BadRequest{"unknown look-up"};
  query.lookup = named->lookup;
  const std::string text = param(params, "q").value_or("");
  // A UTF-8 character takes at most four bytes, so a longer text cannot fit and is refused before
  // it is converted. The exact limit is checked afterwards, when each character is one byte.
  if (text.size() > kMaxLookupText * 4) return BadRequest{"look-up text too long"};
  const auto cp437 = platform::utf8_to_cp437(text);
  if (!cp437) return BadRequest{"the look-up text holds characters the catalogue cannot hold"};
  if (cp437->size() > kMaxLookupText) return BadRequest{"look-up text too long"};
  query.text = *cp437;
  if (const auto date = param(params, "date")) {
    if (date->size() > 10) return BadRequest{"bad date"};
    const auto since = since_date(*date, current_year);
    if (!since) return BadRequest{"bad date"};
    query.date = *since;
  }
  if (const auto whole = param(params, "whole")) {
    if (*whole != "1" && *whole != "0") return BadRequest{"bad whole"};
    query.whole_key = *whole == "1";
  }
  const auto size = param(params, "size");
  const auto page_size =
      size ? positive_number(*size, kMaxPageSize) : std::optional<std::size_t>(kDefaultPageSize);
  if (!page_size) return BadRequest{"bad page size"};
  const auto page = param(params, "page");
  const auto page_no = page ? positive_number(*page, kMaxPage) : std::optional<std::size_t>(1);
  if (!page_no) return BadRequest{"bad page"};
  query.limit = *page_size;
  // Page 3 at 25 a page starts at offset (3 - 1) * 25 = 50, and page_number gets the page back as
  // 50 / 25 + 1 = 3. positive_number has ruled out 0 for both, so the subtraction cannot wrap.
  query.offset = (*page_no - 1) * *page_size;
  return query;
}

std::optional<std::uint32_t> path_number(std::string_view text) {
  const auto n = positive_number(text, 0xFFFFFFFFu);
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::string_view lookup_name(Lookup lookup) {
  for (const LookupName& l : kLookupNames)
    if (l.lookup == lookup) return l.name;
  return "name";
}

std::size_t page_number(const ProductQuery& query) { return query.offset / query.limit + 1; }

std::string query_string(const ProductQuery& query, std::size_t page) {
  std::string out = "by=";
  out += lookup_name(query.lookup);
  out += "&q=";
  append_encoded(out, platform::cp437_to_utf8(query.text));
  // The date is written for the two look-ups by date and left out for the others. A blank one
  // still gives an empty `date`, which since_date reads as blank again.
  if (query.lookup == Lookup::kReleased || query.lookup == Lookup::kChanged) {
    out += "&date=";
    if (!query.date.blank()) {
      int y = 0, m = 0, d = 0;
      query.date.ymd(y, m, d);
      char iso[16];
      std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
      out += iso;
    }
  }
  if (query.whole_key) out += "&whole=1";
  out += "&page=" + std::to_string(page) + "&size=" + std::to_string(query.limit);
  return out;
}

}  // namespace tarsel::web
