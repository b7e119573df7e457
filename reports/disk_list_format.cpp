/*
 * Builds one disk list line by appending to the caller's string, so many lines can share one
 * buffer, while disk_list_line wraps this for a single line.
 */
#include "reports/disk_list_format.h"

#include "reports/type_list_format.h"
#include "services/tables/value.h"

namespace tarsel::reports {

void append_disk_list_line(double disknum, std::string_view catname, std::string_view description,
                           std::string& out) {
  out += kLineBreak;
  out += tables::format_number(disknum, 3, 0);
  out += ' ';
  out += catname;
  out += ' ';
  // A description shorter than the limit is taken whole.
  out += description.substr(0, kDiskListDescription);
}

std::string disk_list_line(double disknum, std::string_view catname, std::string_view description) {
  std::string out;
  append_disk_list_line(disknum, catname, description, out);
  return out;
}

}  // namespace tarsel::reports
