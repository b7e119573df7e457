#pragma once
// CUSTEDIT(): the product record screen. Shows the current record of the
// catalogue (work area 1) and steps through the table in the order of the
// active index and under the filter that the caller left: N, n, Enter,
// PgDn, Down next; P, p, PgUp, Up previous; Home and End the first and last
// entry; M the whole further information in a read-only window; V views
// the archive (products on the disc only); C copies it; X, x and Esc
// return. Entered at the end of the table it clears the screen and returns
// at once. The table stays on the entry shown last.
#include <string>

#include "services/context.h"

namespace tarsel::screens {

void CUSTEDIT(Context& ctx);

// The texts the screen shows.
inline constexpr std::string_view kKeyLine =
    "N,PgDn,CR-Next P,PgUp-Previous M-More Info V-View Contents C-Copy X,Esc-Exit ";
inline constexpr std::string_view kSearchingNext = "Searching for next entry...";
inline constexpr std::string_view kSearchingPrevious = "Searching for previous entry...";
inline constexpr std::string_view kLastEntry = "Last matching entry. Strike any key to continue...";
inline constexpr std::string_view kNotOnDisc = "Product not on disc  ";
inline constexpr std::string_view kMoreInfoHeading = "Additional Product Information:";

// The archive name as the screen shows it: the trimmed CATNAME followed by
// ".zip" and blanks, exactly 12 characters.
std::string shown_archive_name(std::string_view catname);
// The archive's file name: the trimmed CATNAME followed by ".ZIP".
std::string archive_file_name(std::string_view catname);

}  // namespace tarsel::screens
