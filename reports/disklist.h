#pragma once
// DISKLIST: the type listing TYPELIST.TXT. Every product with a library
// file name, grouped by file type in the order of the scratch index "TEMP"
// on "type+catname", each with its archive name, release date, disk number
// and wrapped description; one dot on the screen per group.
//
// Left behind: "TEMP" active on the catalogue, TYPELIST.TXT still open as
// the alternate file with the alternate switch on (later line output goes
// into it; it is closed with its 1Ah byte when another alternate file is
// set or the program ends), the console switch on.
//
// Control bytes are written as blanks (control_blanks.h): in the type code
// and the archive name all of them, in the description all but CR, LF and
// tab. Returns the number of fields changed so.
#include "services/context.h"

namespace tarsel::reports {

inline constexpr std::string_view kTypeListMessage = "Writing report to file \"Typelist.txt\"";
inline constexpr std::string_view kTypeListKey = "type+catname";
inline constexpr std::string_view kScratchIndex = "TEMP";

std::uint64_t DISKLIST(Context& ctx);

// The catalogue's title as the reports show it: the public setting TITLE.
std::string report_title(const tables::Database& db);

}  // namespace tarsel::reports
