#pragma once
// The options that the program answers without starting: --help and
// --version. Every other command line starts the program; its first word
// is the display option ("/M" for monochrome colours).
#include <optional>
#include <string>
#include <vector>

namespace tarsel::app {

inline constexpr std::string_view kVersionText = "tarsel 0.1.0\n";
inline constexpr std::string_view kUsageText =
    "Usage: tarsel [/M]\n"
    "Start Tarsel from the directory that holds the catalogue (TARSEL.DBF,\n"
    "TARSEL.DBT and DBTYPES.DBF). The index files, the saved answers\n"
    "DEFAULT.MEM and the reports are kept in the program's own directory when\n"
    "it can be written and the program is not installed, else in a per-user\n"
    "directory below $TARSEL_HOME (by default ~/.local/state/tarsel).\n"
    "\n"
    "  /M          monochrome colours\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n";

// The text to print and exit with for --help or --version as the first
// word; nothing when the program is to start.
std::optional<std::string_view> informational_output(const std::vector<std::string>& words);

}  // namespace tarsel::app
