/*
 * Builds each page as one string: helpers append their pieces to a growing buffer, a page function
 * joins them into a body, and page() puts the document frame around it. Catalogue values, titles
 * and lines of text go through append_html on the way in, while labels, hints and markup are
 * appended as they stand. The forms and links carry the state of a look-up in their addresses, in
 * the parameters that product_query reads, so a query passes from page to page without being kept
 * here.
 */
#include "web/pages.h"

#include <cstdio>

#include "platform/cp437.h"
#include "web/html_text.h"
#include "web/request_query.h"

namespace tarsel::web {
namespace {

constexpr std::string_view kTitle = "Tarsel Utility Directory";

// The address is escaped as well as the text: one made by query_string holds & between its
// parameters, which must stand as a character reference inside the attribute.
void append_link(std::string& out, std::string_view href, std::string_view text_utf8) {
  out += "<a href=\"";
  append_html(out, href);
  out += "\">";
  append_html(out, text_utf8);
  out += "</a>";
}

void append_lines(std::string& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    append_html(out, line);
    out += '\n';
  }
}

// `by` goes out as a hidden field and also makes the element ids ("name" gives q-name and
// q-name-hint), so two forms on a page need different values. Nothing is escaped here; home_page
// passes literals.
void text_form(std::string& out, std::string_view by, std::string_view label, std::string_view hint) {
  const std::string id = "q-" + std::string(by);
  out += "<form method=\"get\" action=\"/results\"><input type=\"hidden\" name=\"by\" value=\"";
  out += by;
  out += "\"><label for=\"" + id + "\">";
  out += label;
  out += "</label> <input id=\"" + id +
         "\" name=\"q\" type=\"search\" maxlength=\"100\" aria-describedby=\"" + id +
         "-hint\"> <button>Look up</button><p class=\"hint\" id=\"" + id + "-hint\">";
  out += hint;
  out += "</p></form>\n";
}

// The field is called date, not q, since product_query reads the two apart. A browser sends the
// chosen day as YYYY-MM-DD and an untouched field as an empty value, which since_date takes as a
// blank date.
void date_form(std::string& out, std::string_view by, std::string_view label) {
  const std::string id = "date-" + std::string(by);
  out += "<form method=\"get\" action=\"/results\"><input type=\"hidden\" name=\"by\" value=\"";
  out += by;
  out += "\"><label for=\"" + id + "\">";
  out += label;
  out += "</label> <input id=\"" + id +
         "\" name=\"date\" type=\"date\"> <button>Look up</button>"
         "<p class=\"hint\">Leave blank to start from the most recent.</p></form>\n";
}

void type_form(std::string& out, const std::vector<FileType>& types) {
  out +=
      "<form method=\"get\" action=\"/results\"><input type=\"hidden\" name=\"by\" value=\"type\">"
      "<label for=\"q-type\">File type</label> <select id=\"q-type\" name=\"q\">";
  for (const FileType& t : types) {
    out += "<option value=\"";
    append_html(out, t.code);
    out += "\">";
    append_html(out, t.code);
    out += "</option>";
  }
  out += "</select> <button>Look up</button></form>\n";
}

void type_definitions(std::string& out, const std::vector<FileType>& types) {
  out += "<details><summary>The file types and what they mean</summary><dl class=\"types\">";
  for (const FileType& t : types) {
    out += "<dt>";
    append_html(out, t.code);
    out += "</dt><dd><pre>";
    append_lines(out, t.definition);
    out += "</pre></dd>";
  }
  out += "</dl></details>\n";
}

// Without a default case a compiler can warn when a Lookup is added and has no heading; the last
// return covers a value outside the enumerators.
std::string_view query_heading(Lookup lookup) {
  switch (lookup) {
    case Lookup::kName:
      return "Program name";
    case Lookup::kVendor:
      return "Vendor";
    case Lookup::kType:
      return "File type";
    case Lookup::kLibName:
      return "Library file name";
    case Lookup::kReleased:
      return "Released since";
    case Lookup::kChanged:
      return "Changed since";
    case Lookup::kFreeText:
      return "Free text";
  }
  return "";
}

std::string results_link(std::string_view path, const ProductQuery& query, std::size_t page_no) {
  return std::string(path) + "?" + query_string(query, page_no);
}

// The browse view's own parameters: its order and the page.
std::string browse_link(const ProductQuery& query, std::size_t page_no) {
  return "/browse?sort=" + std::string(lookup_name(query.lookup)) + "&page=" + std::to_string(page_no) +
         "&size=" + std::to_string(query.limit);
}

// `sortable` decides whether Previous and Next lead to /browse or to /results. The limit must not
// be 0, as page_number and the page count both divide by it; product_query lets no 0 through.
void append_pager(std::string& out, const ProductQuery& query, const ResultPage& results, bool sortable) {
  auto link = [&](std::size_t n) {
    return sortable ? browse_link(query, n) : results_link("/results", query, n);
  };
  const std::size_t page_no = page_number(query);
  // Rounds up, so that a part-filled last page counts: 51 products at 25 a page give (51 + 24) /
  // 25 = 3, and 50 give 74 / 25 = 2.
  const std::size_t pages = results.total == 0 ? 1 : (results.total + query.limit - 1) / query.limit;
  out += "<nav class=\"pager\" aria-label=\"Pages\">";
  if (page_no > 1) {
    out += "<a rel=\"prev\" href=\"";
    append_html(out, link(page_no - 1));
    out += "\">Previous</a> ";
  }
  out += "<span>Page " + std::to_string(page_no) + " of " + std::to_string(pages) + "</span>";
  if (page_no < pages) {
    out += " <a rel=\"next\" href=\"";
    append_html(out, link(page_no + 1));
    out += "\">Next</a>";
  }
  out += " &middot; ";
  // Both data links use the parameters of query_string even in the browse view, because
  // product_query refuses the browse view's own `sort`.
  append_link(out, results_link("/results.csv", query, page_no), "CSV");
  out += " ";
  append_link(out, results_link("/api/results", query, page_no), "JSON");
  out += "</nav>\n";
}

// `sort` is the look-up name to order by, or empty for a column without an order, such as Size.
// The column already in force gets no link. `sort` and `label` go out unescaped, so they must be
// literals.
void append_heading_cell(std::string& out, std::string_view label, std::string_view sort, bool sortable,
                         const ProductQuery& query) {
  out += "<th scope=\"col\">";
  if (sortable && !sort.empty() && sort != lookup_name(query.lookup)) {
    out += "<a href=\"/browse?sort=";
    out += sort;
    out += "\">";
    out += label;
    out += "</a>";
  } else {
    out += label;
  }
  out += "</th>";
}

// The cells stand in the order of the headings in results_page, and a change to one needs the
// other. The name is the link to the record, so an empty name is replaced by a text that can be
// seen and clicked.
void append_row(std::string& out, const ProductRow& row) {
  out += "<tr><td>";
  append_link(out, "/product/" + std::to_string(row.recno), row.name.empty() ? "(no name)" : row.name);
  out += "</td><td>";
  append_html(out, row.vendor);
  out += "</td><td>";
  append_html(out, row.type);
  out += "</td><td>";
  append_time(out, row.released, row.released_shown);
  out += "</td><td>";
  append_html(out, row.catname);
  out += "</td><td class=\"number\">";
  append_html(out, row.file_size);
  out += "</td></tr>\n";
}

void definition(std::string& out, std::string_view label, std::string_view value_utf8) {
  out += "<dt>";
  out += label;
  out += "</dt><dd>";
  append_html(out, value_utf8);
  out += "</dd>";
}

}  // namespace

std::string iso_date(const tables::Date& date) {
  if (date.blank()) return {};
  int y = 0, m = 0, d = 0;
  date.ymd(y, m, d);
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
  return iso;
}

// A blank date writes nothing, not even an empty element, because iso_date would leave the
// datetime attribute empty.
void append_time(std::string& out, const tables::Date& date, std::string_view shown) {
  if (date.blank()) return;
  out += "<time datetime=\"" + iso_date(date) + "\">";
  append_html(out, shown);
  out += "</time>";
}

// `title` is plain text and is escaped here; `body` goes in untouched, so whoever builds it must
// have escaped every value in it. The 1024 is room for the frame around the body and no limit: the
// string still grows when needed.
std::string page(std::string_view title, std::string_view body) {
  std::string out;
  out.reserve(body.size() + 1024);
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  append_html(out, title);
  out += " - ";
  out += kTitle;
  out +=
      "</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body>\n"
      "<header><p class=\"title\"><a href=\"/\">";
  out += kTitle;
  out +=
      "</a></p><nav aria-label=\"Main\"><a href=\"/\">Look-ups</a> <a href=\"/browse\">Browse by type</a> "
      "<a href=\"/readme\">README</a> <a href=\"/about\">About</a></nav></header>\n<main>\n";
  out += body;
  out += "</main></body></html>\n";
  return out;
}

// The first argument of each text and date form must be a name in kLookupNames, or product_query
// answers the form with "unknown look-up".
std::string home_page(const std::vector<FileType>& types) {
  std::string body = "<h1>Look up products</h1>\n";
  text_form(body, "name", "Program name",
            "The first few letters of the program's name; blank: from the first.");
  text_form(body, "vendor", "Vendor",
            "The first few letters of the vendor's name; blank: from the first vendor.");
  type_form(body, types);
  text_form(body, "file", "Library file name",
            "The first few letters of the library name (stored in upper case); blank: from the first file.");
  date_form(body, "released", "Released since");
  date_form(body, "changed", "Entry changed since");
  text_form(body, "text", "Free text", "Characters, a word or a phrase in any of the product's texts.");
  type_definitions(body, types);
  return page("Look-ups", body);
}

// Serves the look-ups and the browse view alike; `sortable` changes the heading, the column links
// and the pager. `results.rows` holds the products of this page, while `results.total` counts
// those of all pages.
std::string results_page(const ProductQuery& query, const ResultPage& results, bool sortable) {
  std::string body = "<h1>";
  body += sortable ? "Browse, in the order of: " : "";
  body += sortable && query.lookup == Lookup::kReleased ? "Release date, the most recent first"
                                                        : query_heading(query.lookup);
  if (!query.text.empty() && !sortable) {
    body += ": ";
    // The query keeps its text in code page 437, so it is turned into UTF-8 first and escaped
    // second.
    append_html(body, platform::cp437_to_utf8(query.text));
  }
  if (!query.date.blank()) body += ": " + iso_date(query.date);
  body += "</h1>\n<p role=\"status\">" + std::to_string(results.total) +
          (results.total == 1 ? " product found" : " products found") + "</p>\n";
  if (results.total == 0) {
    body += "<p>Not found.</p>";
    return page("Not found", body);
  }
  body += "<table><thead><tr>";
  append_heading_cell(body, "Product name", "name", sortable, query);
  append_heading_cell(body, "Vendor", "vendor", sortable, query);
  append_heading_cell(body, "Type", "type", sortable, query);
  append_heading_cell(body, "Released", "released", sortable, query);
  append_heading_cell(body, "Library file", "file", sortable, query);
  append_heading_cell(body, "Size", "", sortable, query);
  body += "</tr></thead><tbody>\n";
  for (const ProductRow& row : results.rows) append_row(body, row);
  body += "</tbody></table>\n";
  append_pager(body, query, results, sortable);
  return page(query_heading(query.lookup), body);
}

// on_disc decides in two places: without it the Filename row says that the product is not on the
// disc, and the archive links further down are left out, so the two must stay in step.
std::string product_page(const ProductDetail& p) {
  std::string body = "<h1>";
  append_html(body, p.name.empty() ? "(no name)" : p.name);
  body += "</h1>\n<dl class=\"record\">";
  if (p.on_disc)
    definition(body, "Filename", p.archive_file);
  else
    body += "<dt>Filename</dt><dd>Product not on disc</dd>";
  body += "<dt>Released</dt><dd>";
  append_time(body, p.released, p.released_shown);
  body += "</dd>";
  definition(body, "Vendor", p.vendor);
  body += "<dt>Entry last updated</dt><dd>";
  append_time(body, p.changed, p.changed_shown);
  body += "</dd><dt>Address</dt><dd><address>";
  // Goes over pointers, so the strings are not copied. An empty line is skipped together with its
  // break: with only address1 and country filled, two lines remain and no gap between them.
  for (const std::string* line : {&p.address1, &p.address2, &p.address3, &p.country})
    if (!line->empty()) {
      append_html(body, *line);
      body += "<br>";
    }
  body += "</address>";
  if (!p.address_remark.empty()) {
    body += "<strong>";
    append_html(body, p.address_remark);
    body += "</strong>";
  }
  body += "</dd>";
  definition(body, "Phone", p.phones);
  definition(body, "Web", p.web);
  definition(body, "Type", p.type);
  definition(body, "Price", p.price);
  definition(body, "File size", p.file_size);
  body += "</dl>\n<section><h2>Description</h2><pre class=\"memo\">";
  append_lines(body, p.description);
  body += "</pre></section>\n";
  if (!p.more_info.empty()) {
    body += "<section><h2>Additional Product Information</h2><pre class=\"memo\">";
    append_lines(body, p.more_info);
    body += "</pre></section>\n";
  }
  const std::string self = "/product/" + std::to_string(p.recno);
  body += "<nav aria-label=\"Product\"><ul>";
  if (p.on_disc) {
    body += "<li>";
    append_link(body, self + "/archive", "Contents of the archive");
    body += "</li><li>";
    append_link(body, self + "/archive.zip", "Download the archive " + p.archive_file);
    body += "</li>";
  }
  // One query serves two links, with `lookup` and `text` changed together between them. whole_key
  // asks for equal keys, so the vendor key ABC does not bring in ABCD. The keys go into the query,
  // not the vendor and type shown above.
  ProductQuery same;
  same.whole_key = true;
  same.limit = kDefaultPageSize;
  same.lookup = Lookup::kVendor;
  same.text = p.vendor_key;
  body += "<li>";
  append_link(body, "/results?" + query_string(same, 1), "Other products of this vendor");
  same.lookup = Lookup::kType;
  same.text = p.type_key;
  body += "</li><li>";
  append_link(body, "/results?" + query_string(same, 1), "Other products of this type");
  body += "</li></ul></nav>\n";
  return page(p.name.empty() ? "Product" : p.name, body);
}

// `title` and `lines` are plain text and are escaped here; `before` and `after` are HTML put
// around the text as they stand, so their caller must have escaped what they hold.
std::string text_page(std::string_view title, const std::vector<std::string>& lines, std::string_view before,
                      std::string_view after) {
  std::string body = "<h1>";
  append_html(body, title);
  body += "</h1>\n";
  body += before;
  body += "<pre class=\"text\">";
  append_lines(body, lines);
  body += "</pre>\n";
  body += after;
  return page(title, body);
}

std::string error_page(int status, std::string_view reason) {
  std::string body = "<h1>" + std::to_string(status) + "</h1>\n<p>";
  append_html(body, reason);
  body += "</p>\n";
  return page(std::to_string(status), body);
}

// The view points at a literal and stays valid as long as the program runs. The class names and
// column positions are tied to the markup above: at 40rem or narrower the fifth column and those
// after it, Library file and Size, are hidden.
std::string_view stylesheet() {
  return R"(body{margin:0;font-family:system-ui,sans-serif;background:#fff;color:#111;line-height:1.4}
header{background:#0000aa;color:#fff;padding:.5rem 1rem}
header a{color:#fff}
.title{margin:0;font-weight:bold;color:#ffff55}
.title a{color:#ffff55;text-decoration:none}
header nav a{margin-right:1rem}
main{padding:1rem;max-width:60rem}
form{margin:.5rem 0 1rem}
label{display:inline-block;min-width:10rem;font-weight:bold}
input,select,button{font:inherit;max-width:100%}
.hint{margin:.1rem 0;color:#444;font-size:.9em}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:.2rem .5rem;border-bottom:1px solid #ccc;vertical-align:top}
th{background:#aaaaaa;color:#000}
.number{text-align:right}
.record{font-family:monospace;display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem}
.record dt{font-weight:bold}.record dd{margin:0}
address{font-style:normal}
pre{white-space:pre-wrap;overflow-wrap:anywhere}
pre.memo{background:#aaaaaa;color:#000;padding:.5rem}
pre.text{background:#0000aa;color:#fff;padding:.5rem}
.types dt{font-weight:bold;font-family:monospace}
:focus{outline:3px solid #ff8800}
@media (max-width:40rem){label{display:block}.record{grid-template-columns:1fr}th:nth-child(n+5),td:nth-child(n+5){display:none}}
)";
}

}  // namespace tarsel::web
