#pragma once
// The lines of the type listing TYPELIST.TXT, as pure functions over field
// values. Line output writes CR LF before each line, so every piece below
// that starts a line begins with CR LF; the title line, at the very start of
// the file, has none.
#include <string>
#include <string_view>

#include "services/report_output/line_break.h"
#include "services/tables/date.h"
#include "util/ascii.h"

namespace tarsel::reports {

inline constexpr std::string_view kTypeListName = "TYPELIST";
// The listing's own notice and the maker's telephone line in its heading.
inline constexpr std::string_view kTypeListNotice = "Copyright (c) 2026 Tarsel. All rights reserved.";
inline constexpr std::string_view kTypeListPhones = "Voice (555) 010-2026      Fax (555) 010-2027";

// The three heading lines: the title line, the notice and the telephone line.
std::string type_list_heading(std::string_view title);

// Two empty lines, the banner of 78 characters for the type code, the
// column heading and the 78 hyphens.
std::string group_heading(std::string_view type);
// The banner alone: 25 asterisks, the trimmed code between "  " and
// " Files  ", and asterisks up to 78 characters.
std::string group_banner(std::string_view type);

// The first 31 columns of an entry (no CR LF): the archive name in 14
// columns, the release date, the disk number in 3 columns.
std::string entry_prefix(std::string_view catname, tables::Date reldate, double disknum);
void append_entry_prefix(std::string_view catname, tables::Date reldate, double disknum, std::string& out);

// Only blanks, or nothing.
inline bool is_blank(std::string_view text) { return util::trim_right(text).empty(); }

}  // namespace tarsel::reports
