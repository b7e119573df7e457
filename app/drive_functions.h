#pragma once
// The drive, directory and argument functions of the system, on the DOS
// drive layer: CURDRIVE, SETDRIVE, CD, MD, CURDRV, SETDRV and _GETARGV.
//
// Drive numbers count from 0 (A); a drive text is a letter and a colon
// ("C:"). CD and MD pass their path to the drive layer unchanged and give
// 0 on success, -1 when refused; they never show anything. CD does not
// change the current drive: a path on another drive changes that drive's
// current directory.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace tarsel::app {

// The letters of drives 0 to 25.
inline constexpr std::string_view kDriveLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int curdrive(const platform::Drives& drives);
// A number that names no drive leaves the current drive unchanged.
void setdrive(platform::Drives& drives, int drive);
int cd(platform::Drives& drives, std::string_view path);
int md(platform::Drives& drives, std::string_view path);
// "C:" while drive C is current.
std::string curdrv(const platform::Drives& drives);
// Selects the drive named by the first character of `d` in either case;
// anything that is not a letter selects nothing. Always true.
bool setdrv(platform::Drives& drives, std::string_view d);

// _GETARGV(n): program argument n (0, the default, is the program's full
// path), or the empty text when n lies outside the arguments. A leading
// underscore before a capital is reserved in C++, hence the name.
std::string getargv(const std::vector<std::string>& arguments, std::optional<double> n = std::nullopt);

}  // namespace tarsel::app
