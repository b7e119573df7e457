/*
 * Writes query results, product records, file types and plain lines of text as JSON, and query
 * results also as CSV. The JSON is built by appending to one string: a function opens an object,
 * the member helpers add names and values, and append_key sets the commas by looking at what was
 * written last. Calls therefore have to come in the order of the output, each object closed by the
 * function that opened it.
 */
#include "web/result_forms.h"

#include "tools/convert/text_rows.h"
#include "web/pages.h"
#include "web/request_query.h"

namespace tarsel::web {
namespace {

// Sets a comma unless the object or array has only just been opened, so members need no first-one
// flag. `out` must not be empty, since back() is read; after `{` the first name follows directly,
// after a finished value a comma comes first.
void append_key(std::string& out, std::string_view name) {
  if (out.back() != '{' && out.back() != '[') out += ',';
  convert::append_json_string(name, out);
  out += ':';
}

void append_json_number(std::string& out, std::string_view name, std::size_t n) {
  append_key(out, name);
  out += std::to_string(n);
}

void append_row(std::string& out, const ProductRow& row) {
  out += '{';
  append_json_number(out, "recno", row.recno);
  append_json_member(out, "name", row.name);
  append_json_member(out, "vendor", row.vendor);
  append_json_member(out, "type", row.type);
  append_json_member(out, "released", iso_date(row.released));
  append_json_member(out, "catname", row.catname);
  append_json_member(out, "file_size", row.file_size);
  out += '}';
}

}  // namespace

void append_json_member(std::string& out, std::string_view name, std::string_view utf8) {
  append_key(out, name);
  convert::append_json_string(utf8, out);
}

// The elements are not written through append_key, so the loop sets its own commas. No lines give
// an empty array, not a missing member.
void append_json_lines(std::string& out, std::string_view name, const std::vector<std::string>& lines) {
  append_key(out, name);
  out += '[';
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    convert::append_json_string(lines[i], out);
  }
  out += ']';
}

// `total` counts the products of all pages, while `products` holds those of this page; with `page`
// and `size` a client can work out how many pages remain.
std::string results_json(const ProductQuery& query, const ResultPage& results) {
  std::string out = "{";
  append_json_member(out, "lookup", lookup_name(query.lookup));
  append_json_number(out, "total", results.total);
  append_json_number(out, "page", page_number(query));
  append_json_number(out, "size", query.limit);
  append_key(out, "products");
  out += '[';
  for (std::size_t i = 0; i < results.rows.size(); ++i) {
    if (i) out += ',';
    append_row(out, results.rows[i]);
  }
  out += "]}\n";
  return out;
}

std::string results_csv(const ResultPage& results) {
  std::string out = "recno,name,vendor,type,released,catname,file_size\r\n";
  for (const ProductRow& row : results.rows) {
    out += std::to_string(row.recno);
    // The order of the values must match the heading line above. The record number is digits only
    // and needs no quoting, while each of these texts goes through append_csv_value.
    for (const std::string& value :
         {row.name, row.vendor, row.type, iso_date(row.released), row.catname, row.file_size}) {
      out += ',';
      // A download is opened in a spreadsheet: a text of the disc that
      // would be a formula there is written as text.
      convert::append_csv_value(convert::spreadsheet_formula(value) ? "'" + value : value, out);
    }
    out += "\r\n";
  }
  return out;
}

// Each date is given twice, as ISO for programs and as the record screen shows it; a blank date
// gives an empty ISO string. `address` has three elements even when some are empty, so a line
// keeps its place.
std::string product_json(const ProductDetail& p) {
  std::string out = "{";
  append_json_number(out, "recno", p.recno);
  append_key(out, "deleted");
  out += p.deleted ? "true" : "false";
  append_key(out, "on_disc");
  out += p.on_disc ? "true" : "false";
  append_json_member(out, "name", p.name);
  append_json_member(out, "vendor", p.vendor);
  append_json_lines(out, "address", {p.address1, p.address2, p.address3});
  append_json_member(out, "country", p.country);
  append_json_member(out, "address_remark", p.address_remark);
  append_json_member(out, "phones", p.phones);
  append_json_member(out, "web", p.web);
  append_json_member(out, "type", p.type);
  append_json_member(out, "price", p.price);
  append_json_member(out, "file_size", p.file_size);
  append_json_member(out, "catname", p.catname);
  append_json_member(out, "archive", p.archive_file);
  append_json_member(out, "released", iso_date(p.released));
  append_json_member(out, "released_shown", p.released_shown);
  append_json_member(out, "changed", iso_date(p.changed));
  append_json_member(out, "changed_shown", p.changed_shown);
  append_json_lines(out, "description", p.description);
  append_json_lines(out, "more_info", p.more_info);
  out += "}\n";
  return out;
}

std::string types_json(const std::vector<FileType>& types) {
  std::string out = "{\"types\":[";
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i) out += ',';
    out += '{';
    append_json_member(out, "type", types[i].code);
    append_json_lines(out, "definition", types[i].definition);
    out += '}';
  }
  out += "]}\n";
  return out;
}

std::string lines_json(std::string_view title, const std::vector<std::string>& lines) {
  std::string out = "{";
  append_json_member(out, "title", title);
  append_json_lines(out, "lines", lines);
  out += "}\n";
  return out;
}

std::string error_json(std::string_view reason) {
  std::string out = "{";
  append_json_member(out, "error", reason);
  out += "}\n";
  return out;
}

}  // namespace tarsel::web
