/*
 * Builds the HTML and JSON answers for an archive's listing and for one member shown as text, from
 * data the caller has already read; nothing here opens an archive. Both listings number the
 * members from 1 in listing order, and that number is the member's address in the links. The two
 * member answers share page_count and page_lines, so a page number means the same lines in either
 * form. Names from the archive go through visible_utf8 before they are put into the output.
 */
#include "web/archive_pages.h"

#include "web/html_text.h"
#include "web/pages.h"
#include "web/result_forms.h"

namespace tarsel::web {
namespace {

// Made of a record number alone, so the path needs no escaping where it is put into links.
std::string product_path(const ProductDetail& p) { return "/product/" + std::to_string(p.recno); }

std::string listed_date(const ArchiveMember& m) {
  return m.date.blank() ? std::string() : m.date.to_mmddyy();
}

std::size_t page_count(const MemberText& text) {
  // Rounds up: 1000 lines make one page, 1001 make two. A text without lines still has one page,
  // so the pager reads "Page 1 of 1" and not "of 0".
  return text.lines.empty() ? 1 : (text.lines.size() + kLinesPerPage - 1) / kLinesPerPage;
}

std::vector<std::string> page_lines(const MemberText& text) {
  // Pages count from 1. Both ends are held to the number of lines, so a page past the last one
  // gives no lines instead of iterators beyond the end. Page 2 of 1500 lines runs from 1000 to
  // 1500.
  const std::size_t first = std::min(text.lines.size(), (text.page - 1) * kLinesPerPage);
  const std::size_t end = std::min(text.lines.size(), first + kLinesPerPage);
  return {text.lines.begin() + static_cast<long>(first), text.lines.begin() + static_cast<long>(end)};
}

}  // namespace

std::string archive_page(const ProductDetail& product, const std::vector<ArchiveMember>& members) {
  const std::string self = product_path(product);
  std::string body = "<h1>Contents of ";
  append_html(body, product.archive_file);
  body += "</h1>\n<p><a href=\"" + self + "\">Back to ";
  append_html(body, product.name);
  body += "</a> &middot; <a href=\"" + self +
          "/archive.zip\">Download the archive</a></p>\n<p role=\"status\">" +
          std::to_string(members.size()) + (members.size() == 1 ? " file" : " files") + "</p>\n";
  body +=
      "<table><thead><tr><th scope=\"col\">Name</th><th scope=\"col\">Size</th><th scope=\"col\">Date</th>"
      "<th scope=\"col\">Download</th></tr></thead><tbody>\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ArchiveMember& m = members[i];
    // Directories are counted too, though they get no link: the number is the place in the whole
    // listing, and leaving them out would make the later links name other members.
    const std::string member = self + "/archive/" + std::to_string(i + 1);
    body += "<tr><td>";
    if (m.directory) {
      // The order matters: the raw bytes are made valid UTF-8 first, then escaped for HTML.
      append_html(body, visible_utf8(m.name));
    } else {
      body += "<a href=\"" + member + "\">";
      append_html(body, visible_utf8(m.name));
      body += "</a>";
    }
    body += "</td><td class=\"number\">" + std::to_string(m.size) + "</td><td>";
    append_time(body, m.date, listed_date(m));
    body += "</td><td>";
    if (!m.directory) body += "<a href=\"" + member + "/download\">Download</a>";
    body += "</td></tr>\n";
  }
  body += "</tbody></table>\n";
  return page("Contents of " + product.archive_file, body);
}

std::string archive_json(const ProductDetail& product, const std::vector<ArchiveMember>& members) {
  std::string out = "{";
  append_json_member(out, "archive", product.archive_file);
  out += ",\"files\":[";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out += ',';
    out += "{\"index\":" + std::to_string(i + 1);
    // No comma is written before name and date here, unlike before size and directory:
    // append_json_member is relied on for it.
    append_json_member(out, "name", visible_utf8(members[i].name));
    out += ",\"size\":" + std::to_string(members[i].size);
    append_json_member(out, "date", iso_date(members[i].date));
    out += std::string(",\"directory\":") + (members[i].directory ? "true" : "false") + "}";
  }
  out += "]}\n";
  return out;
}

std::string member_page(const ProductDetail& product, const MemberText& text) {
  const std::string self = product_path(product) + "/archive/" + std::to_string(text.index);
  std::string before = "<p><a href=\"" + product_path(product) +
                       "/archive\">Back to the contents</a> &middot; <a href=\"" + self +
                       "/download\">Download this file</a></p>\n";
  // The page count below covers only the lines that were read, so a reader on the last page needs
  // this note to know that the file goes on.
  if (text.cut) before += "<p>The file is longer than is shown here; download it to read the rest.</p>\n";
  const std::size_t pages = page_count(text);
  std::string after = "<nav class=\"pager\" aria-label=\"Pages\">";
  if (text.page > 1)
    after += "<a rel=\"prev\" href=\"" + self + "?page=" + std::to_string(text.page - 1) + "\">Previous</a> ";
  after += "<span>Page " + std::to_string(text.page) + " of " + std::to_string(pages) + "</span>";
  if (text.page < pages)
    after += " <a rel=\"next\" href=\"" + self + "?page=" + std::to_string(text.page + 1) + "\">Next</a>";
  after += "</nav>\n";
  return text_page(visible_utf8(text.name), page_lines(text), before, after);
}

std::string member_json(const MemberText& text) {
  std::string out = "{";
  append_json_member(out, "name", visible_utf8(text.name));
  out += ",\"page\":" + std::to_string(text.page) + ",\"pages\":" + std::to_string(page_count(text));
  out += std::string(",\"cut\":") + (text.cut ? "true" : "false");
  append_json_lines(out, "lines", page_lines(text));
  out += "}\n";
  return out;
}

}  // namespace tarsel::web
