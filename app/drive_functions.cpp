/*
 * Forwards drive and directory calls to platform::Drives and converts between drive numbers and
 * letters. curdrv and setdrv build on curdrive and setdrive; getargv uses no drive state.
 */
#include "app/drive_functions.h"

#include <cmath>

namespace tarsel::app {

int curdrive(const platform::Drives& drives) { return drives.current_drive(); }

void setdrive(platform::Drives& drives, int drive) { drives.select_drive(drive); }

int cd(platform::Drives& drives, std::string_view path) { return drives.change_directory(path); }

int md(platform::Drives& drives, std::string_view path) { return drives.make_directory(path); }

std::string curdrv(const platform::Drives& drives) {
  const int drive = curdrive(drives);
  // A number outside 0 to 25 would index past the letters, so it gives a bare colon.
  if (drive < 0 || drive >= static_cast<int>(kDriveLetters.size())) return ":";
  return std::string(1, kDriveLetters[static_cast<std::size_t>(drive)]) + ":";
}

// For "d:" the letter becomes D, found at index 3, so position is 4 and drive 3 is selected.
// Without a letter position stays 0 and setdrive gets -1.
bool setdrv(platform::Drives& drives, std::string_view d) {
  int position = 0;  // counted from 1; 0 when the character is no drive letter
  if (!d.empty()) {
    char letter = d.front();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const auto at = kDriveLetters.find(letter);
    if (at != std::string_view::npos) position = static_cast<int>(at) + 1;
  }
  setdrive(drives, position - 1);
  return true;
}

std::string getargv(const std::vector<std::string>& arguments, std::optional<double> n) {
  // Truncation goes toward zero, so 2.7 reads argument 2 and -0.5 reads argument 0.
  const double wanted = n ? std::trunc(*n) : 0.0;
  if (wanted < 0 || wanted >= static_cast<double>(arguments.size())) return std::string();
  return arguments[static_cast<std::size_t>(wanted)];
}

}  // namespace tarsel::app
