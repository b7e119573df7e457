#pragma once
// The drive table of a test whose drive D: is a directory (current there).
#include <filesystem>

#include "platform/drives.h"

namespace tarsel::testing {

platform::Drives drive_d_at(const std::filesystem::path& dir);

}  // namespace tarsel::testing
