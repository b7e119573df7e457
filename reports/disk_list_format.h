#pragma once
// One line of the disk list DISKLIST.TXT, as a pure function: CR LF, the
// disk number in 3 columns ("***" when it needs more), a blank, CATNAME at
// its full stored width, a blank and the first 65 characters of the
// description as stored (line ends inside them written as they are).
#include <string>
#include <string_view>

namespace tarsel::reports {

inline constexpr std::string_view kDiskListName = "DISKLIST.TXT";
inline constexpr std::size_t kDiskListDescription = 65;

void append_disk_list_line(double disknum, std::string_view catname, std::string_view description,
                           std::string& out);
std::string disk_list_line(double disknum, std::string_view catname, std::string_view description);

}  // namespace tarsel::reports
