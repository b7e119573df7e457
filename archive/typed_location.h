#pragma once
// What a location typed at the archive prompts means beyond its DOS form:
// "~" or a start of "~/" stands for the user's home directory, as a Linux
// user types it; and a location on a drive letter that names no directory
// gets a note that says how to give it one.
#include <optional>
#include <string>
#include <string_view>

#include "platform/drives.h"

namespace tarsel::archive {

// `location` with a leading "~" or "~/" put as the home directory, HOME of
// `env` ("~/DOWNLOADS" -> "/home/me/DOWNLOADS"); any other location, or no
// HOME, as it is. The location is kept and saved as typed.
std::string with_home(std::string_view location, const platform::EnvLookup& env);

// "Drive A: is not mapped: type the archives' directory, or set
// TARSEL_DRIVE_A" when `location` begins with a drive letter that names no
// drive; nothing otherwise.
std::optional<std::string> unmapped_drive_note(const platform::Drives& drives, std::string_view location);

}  // namespace tarsel::archive
