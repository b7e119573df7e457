#pragma once
// The command-line words that the program answers without starting:
// --help (or -h) and --version, and an option it does not know. Every other
// command line starts the program; its first word is the display option
// ("/M" for monochrome colours).
#include <optional>
#include <string>
#include <vector>

namespace tarsel::app {

inline constexpr std::string_view kVersionText = "tarsel 0.1.0\n";
inline constexpr std::string_view kUsageText =
    "Usage: tarsel [/M]\n"
    "Start Tarsel from the directory that holds the catalogue (TARSEL.DBF,\n"
    "TARSEL.DBT and DBTYPES.DBF). The index files, the saved answers\n"
    "DEFAULT.MEM, the reports and conversions are kept in the program's own\n"
    "directory when it can be written and the program is not installed, else\n"
    "in a per-user directory below $TARSEL_HOME, else below\n"
    "$XDG_STATE_HOME/tarsel (by default ~/.local/state/tarsel); the reports\n"
    "menu names it, and the end of the program lists every file it wrote.\n"
    "\n"
    "  /M             monochrome colours\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "See tarsel(1) for the keys, the printer and the environment variables.\n";
// After "tarsel: unknown option WORD": the usage in one line.
inline constexpr std::string_view kUsageLine = "; usage: tarsel [/M] (tarsel --help for more)";
// The exit status of a command line the program does not take.
inline constexpr int kBadCommandLine = 2;

// What the program answers without starting: the text, where it goes and
// the exit status.
struct CommandLineAnswer {
  std::string text;
  bool to_standard_error = false;
  int exit_code = 0;
};

// The answer for --help, -h or --version as the first word, and for a first
// word that begins with "-" otherwise (one line on standard error naming it,
// with the usage; exit status 2); nothing when the program is to start.
std::optional<CommandLineAnswer> answer_without_starting(const std::vector<std::string>& words);

}  // namespace tarsel::app
