/*
 * Strips blanks and zero bytes from both ends of a stored number field, then lets parse_dbf_number
 * decide whether the rest is a number.
 */
#include "services/tables/number_text.h"

#include "services/tables/dbf_number.h"

namespace tarsel::tables {

NumberText number_text(std::string_view stored, std::string_view& text) {
  const auto padding = [](char c) { return c == ' ' || c == '\0'; };
  std::size_t from = 0, to = stored.size();
  while (from < to && padding(stored[from])) ++from;
  while (to > from && padding(stored[to - 1])) --to;
  // A view into `stored`, valid only as long as its bytes are.
  text = stored.substr(from, to - from);
  if (text.empty()) return NumberText::kBlank;
  return parse_dbf_number(text) ? NumberText::kNumber : NumberText::kNotDbaseForm;
}

}  // namespace tarsel::tables
