/*
 * Builds disk list lines by appending to a buffer, each with its line break in front, so lines
 * added in turn need no separator.
 */
#include "reports/disk_list_format.h"

#include "services/report_output/control_blanks.h"
#include "reports/type_list_format.h"
#include "services/tables/value.h"

namespace tarsel::reports {

int append_disk_list_line(double disknum, std::string_view catname, std::string_view description,
                          std::string& out) {
  const BlankedText name(catname, Controls::kAll);
  // Cut before blanking, so a control byte past the first 65 characters is neither written nor
  // counted as a change.
  const BlankedText start(description.substr(0, kDiskListDescription), Controls::kBeyondLineBreaks);
  out += kLineBreak;
  out += tables::format_number(disknum, 3, 0);
  out += ' ';
  out += name.text();
  out += ' ';
  out += start.text();
  return (name.changed() ? 1 : 0) + (start.changed() ? 1 : 0);
}

std::string disk_list_line(double disknum, std::string_view catname, std::string_view description) {
  std::string out;
  append_disk_list_line(disknum, catname, description, out);
  return out;
}

}  // namespace tarsel::reports
