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
    "TARSEL.DBT and DBTYPES.DBF). The program directory holds the index files\n"
    "and the saved answers DEFAULT.MEM.\n"
    "\n"
    "  /M          monochrome colours\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n";

// The text to print and exit with for --help or --version as the first
// word; nothing when the program is to start.
std::optional<std::string_view> informational_output(const std::vector<std::string>& words);

}  // namespace tarsel::app
