#pragma once
// The disk list DISKLIST.TXT: one line per product from disk number 1 up,
// in the order of the scratch index "TEMP" on "disknum" (records with the
// same number in record order), under the filter in force; the list begins
// on disk 1, so without a product on disk 1 it is empty. Setting its
// alternate file first closes one still open (the type listing's) with its
// 1Ah byte; the list ends with its own 1Ah byte.
//
// Control bytes are written as blanks (control_blanks.h): in the archive
// name all of them, in the description all but CR, LF and tab.
//
// Left behind: no index active on the catalogue, the alternate file closed
// and its switch off, the console switch off.
#include "services/context.h"

namespace tarsel::reports {

inline constexpr std::string_view kDiskListKey = "disknum";

// Writes the list for the current work area (the catalogue); failures are
// reported under `operation`. Returns the number of fields whose control
// bytes were written as blanks.
std::uint64_t write_disk_list(Context& ctx, std::string_view operation);

}  // namespace tarsel::reports
