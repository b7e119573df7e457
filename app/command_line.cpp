/*
 * Judges by the first word alone whether to answer with a text or let the program start.
 */
#include "app/command_line.h"

namespace tarsel::app {

std::optional<CommandLineAnswer> answer_without_starting(const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  const std::string& first = words[0];
  if (first == "--help" || first == "-h") return CommandLineAnswer{std::string(kUsageText)};
  if (first == "--version") return CommandLineAnswer{std::string(kVersionText)};
  // Tested after the known options, which begin with a dash too; "/M" or an empty word falls
  // through.
  if (first.starts_with('-'))
    return CommandLineAnswer{"tarsel: unknown option " + first + std::string(kUsageLine) + "\n", true,
                             kBadCommandLine};
  return std::nullopt;
}

}  // namespace tarsel::app
