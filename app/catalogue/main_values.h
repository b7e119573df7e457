#pragma once
// The values that the entry procedure DBUTILTY keeps for the life of the
// program and that the operations it calls read as shared state.
#include <string_view>

namespace tarsel::catalogue::main_value {

// The first command-line argument in upper case, or one blank.
inline constexpr std::string_view kColor = "COLOR";
// The drive current at start ("C:") and its directory ("\WORK", "\" for the root).
inline constexpr std::string_view kStartDrive = "STARTDRIVE";
inline constexpr std::string_view kStartDir = "STARTDIR";
// The program file's drive ("D:") and directory ("\CAT", no trailing backslash).
inline constexpr std::string_view kExeDrive = "EXEDRIVE";
inline constexpr std::string_view kExeDir = "EXEDIR";
// The main-menu selection (one character).
inline constexpr std::string_view kChoice = "CHOICE";
// The look-up text (10 characters) or date, or the type code chosen.
inline constexpr std::string_view kFindName = "FINDNAME";
inline constexpr int kFindNameLength = 10;
// The DBTYPES record number at which the type pick list opens.
inline constexpr std::string_view kItem = "ITEM";
// The free-text search text, trimmed and in upper case.
inline constexpr std::string_view kText = "TEXT";

}  // namespace tarsel::catalogue::main_value
