#pragma once
// The drive, directory and argument functions of the system, on the DOS
// drive layer: CURDRIVE, SETDRIVE, CD, MD, CURDRV, SETDRV and _GETARGV.
//
// Drive numbers count from 0 (A); a drive text is a letter and a colon
// ("C:"). CD and MD pass their path to the drive layer unchanged and give
// 0 on success, -1 when refused; they never show anything. CD does not
// change the current drive: a path on another drive changes that drive's
// current directory.
//
// They need only the drive layer and form a library of their own, so that
// the start-up, the exit and the archive viewer use the same functions.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace tarsel::app {

// The letters of drives 0 to 25.
inline constexpr std::string_view kDriveLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

inline int curdrive(const platform::Drives& drives) { return drives.current_drive(); }

// A number that names no drive leaves the current drive unchanged.
inline void setdrive(platform::Drives& drives, int drive) { drives.select_drive(drive); }

inline int cd(platform::Drives& drives, std::string_view path) { return drives.change_directory(path); }

inline int md(platform::Drives& drives, std::string_view path) { return drives.make_directory(path); }

// "C:" while drive C is current.
inline std::string curdrv(const platform::Drives& drives) {
  const int drive = curdrive(drives);
  if (drive < 0 || drive >= static_cast<int>(kDriveLetters.size())) return ":";
  return std::string(1, kDriveLetters[static_cast<std::size_t>(drive)]) + ":";
}

// Selects the drive named by the first character of `d` in either case;
// anything that is not a letter selects nothing. Always true.
inline bool setdrv(platform::Drives& drives, std::string_view d) {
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

// _GETARGV(n): program argument n (0, the default, is the program's full
// path), or the empty text when n lies outside the arguments. A leading
// underscore before a capital is reserved in C++, hence the name.
inline std::string getargv(const std::vector<std::string>& arguments,
                           std::optional<double> n = std::nullopt) {
  const double wanted = n ? std::trunc(*n) : 0.0;
  // Written so that NaN, which no comparison holds for, is outside too.
  if (!(wanted >= 0 && wanted < static_cast<double>(arguments.size()))) return std::string();
  return arguments[static_cast<std::size_t>(wanted)];
}

}  // namespace tarsel::app
