/*
 * Tests only the first word, exactly and in lower case; no words at all also means a normal start.
 */
#include "app/command_line.h"

namespace tarsel::app {

std::optional<std::string_view> informational_output(const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  if (words[0] == "--help") return kUsageText;
  if (words[0] == "--version") return kVersionText;
  return std::nullopt;
}

}  // namespace tarsel::app
