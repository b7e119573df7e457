/*
 * Turns plain field values into the listing's text, without reading a table or writing a file. No
 * piece ends in a line break, so whatever follows a heading has to bring its own.
 * append_entry_prefix adds to the caller's string and entry_prefix wraps it for callers that want
 * a new one.
 */
#include "reports/type_list_format.h"

#include "services/tables/value.h"
#include "util/ascii.h"

namespace tarsel::reports {
namespace {

constexpr std::string_view kColumnHeading = "File Name     Date     Disk#   Description";
constexpr std::size_t kRuleWidth = 78;
constexpr std::size_t kBannerLead = 25;
constexpr std::size_t kBannerTail = 43;
constexpr std::size_t kNameColumns = 14;

}  // namespace

std::string type_list_heading(std::string_view title) {
  std::string out(10, ' ');
  out += "PD/Shareware File Listings for ";
  out += title;
  out += '.';
  out += kLineBreak;
  out.append(18, ' ');
  out += kTypeListNotice;
  out += kLineBreak;
  out.append(15, ' ');
  out += kTypeListPhones;
  return out;
}

std::string group_banner(std::string_view type) {
  const std::string_view code = util::trim_right(type);
  std::string out(kBannerLead, '*');
  out += "  ";
  out += code;
  out += " Files  ";
  // For "Game" the widths are 25 + 2 + 4 + 8 + 39 = 78. A code of 43 characters or more gets no
  // closing asterisks, and the check keeps the unsigned subtraction from wrapping.
  if (code.size() < kBannerTail) out.append(kBannerTail - code.size(), '*');
  return out;
}

std::string group_heading(std::string_view type) {
  std::string out;
  for (int i = 0; i < 3; ++i) out += kLineBreak;
  out += group_banner(type);
  out += kLineBreak;
  out += kColumnHeading;
  out += kLineBreak;
  out.append(kRuleWidth, '-');
  return out;
}

void append_entry_prefix(std::string_view catname, tables::Date reldate, double disknum, std::string& out) {
  std::string name(util::trim_right(catname));
  name += ".ZIP";
  // Padding first and cutting to 14 columns after: "CHESS.ZIP" grows from 9 to 18 characters and
  // loses the last 4.
  name.append(9, ' ');
  out.append(name, 0, kNameColumns);
  out += reldate.to_mmddyy();
  out += "  ";
  out += tables::format_number(disknum, 3, 0);
  out += "    ";
}

std::string entry_prefix(std::string_view catname, tables::Date reldate, double disknum) {
  std::string out;
  append_entry_prefix(catname, reldate, disknum, out);
  return out;
}

}  // namespace tarsel::reports
