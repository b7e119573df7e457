#pragma once
// The archive's pages and API answers: its listing with a link to each
// file, and one file shown as text, in pages of lines.
#include <string>
#include <vector>

#include "web/archive_contents.h"
#include "web/catalogue_queries.h"

namespace tarsel::web {

inline constexpr std::size_t kLinesPerPage = 1000;

struct MemberText {
  std::size_t index = 0;           // 1-based place in the listing
  std::string name;                // as listed
  std::vector<std::string> lines;  // every line read (UTF-8)
  bool cut = false;                // the file holds more than was read
  std::size_t page = 1;
};

std::string archive_page(const ProductDetail& product, const std::vector<ArchiveMember>& members);
std::string archive_json(const ProductDetail& product, const std::vector<ArchiveMember>& members);
std::string member_page(const ProductDetail& product, const MemberText& text);
std::string member_json(const MemberText& text);

}  // namespace tarsel::web
