#pragma once
// One line of the disk list DISKLIST.TXT, as a pure function: CR LF, the
// disk number in 3 columns ("***" when it needs more), a blank, CATNAME at
// its full stored width, a blank and the first 65 characters of the
// description as stored (line ends inside them written as they are), each
// with its other control bytes as blanks (control_blanks.h).
#include <string>
#include <string_view>

namespace tarsel::reports {

inline constexpr std::string_view kDiskListName = "DISKLIST.TXT";
inline constexpr std::size_t kDiskListDescription = 65;

// Returns the number of the two texts whose control bytes became blanks.
int append_disk_list_line(double disknum, std::string_view catname, std::string_view description,
                          std::string& out);
std::string disk_list_line(double disknum, std::string_view catname, std::string_view description);

}  // namespace tarsel::reports
