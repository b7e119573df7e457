/*
 * Judges a location by its text alone and consults the environment or the drives only once that
 * text has the matching form.
 */
#include "archive/typed_location.h"

#include <cctype>

namespace tarsel::archive {

std::string with_home(std::string_view location, const platform::EnvLookup& env) {
  const bool home_relative = location == "~" || location.starts_with("~/");
  const std::optional<std::string> home = home_relative && env ? env("HOME") : std::nullopt;
  // An empty HOME counts as none; otherwise "~/X" would turn into "/X", a path from the root.
  if (!home || home->empty()) return std::string(location);
  std::string dir = *home;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + std::string(location.substr(1));
}

std::optional<std::string> unmapped_drive_note(const platform::Drives& drives, std::string_view location) {
  if (location.size() < 2 || location[1] != ':' || !std::isalpha(static_cast<unsigned char>(location[0])))
    return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(location[0])));
  // Drives are numbered from zero here, so "b:" is raised to 'B' and asks for drive 1.
  if (drives.drive_exists(letter - 'A')) return std::nullopt;
  const std::string drive{letter, ':'};
  return "Drive " + drive + " is not mapped: type the archives' directory, or set TARSEL_DRIVE_" +
         std::string(1, letter);
}

}  // namespace tarsel::archive
