#pragma once
// The files that the system looks for, and where.
#include <string_view>

namespace tarsel::catalogue::file {

// In the directory current when the program starts: TARSEL.DBF, TARSEL.DBT
// and DBTYPES.DBF (tables.h). In the program directory: the merge table,
// the seven index files and the saved defaults.
// The merge table's names are in tables.h.
inline constexpr std::string_view kDefaults = "DEFAULT.MEM";
// Every value whose name matches this pattern is saved in DEFAULT.MEM.
inline constexpr std::string_view kDefaultsPattern = "DEF*";
// In the catalogue's directory (catalogue_directory.h): the README file,
// read or printed by the reports menu.
inline constexpr std::string_view kReadme = "README";
// The archive viewer's work directory, inside the program directory.
inline constexpr std::string_view kWorkDirectory = "$.TMP";
// The command processor, by its environment variable.
inline constexpr std::string_view kComspec = "COMSPEC";

}  // namespace tarsel::catalogue::file
