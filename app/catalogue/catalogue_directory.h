#pragma once
// Files that come with the catalogue (the README, a merge batch) stand
// beside it, in the directory the program was started in, whichever
// directory the program keeps its own files in.
#include <string>
#include <string_view>

#include "services/tables/memory.h"

namespace tarsel::catalogue {

// The DOS path of `name` in the starting directory (STARTDRIVE and
// STARTDIR): "C:\MEDIA\DISC\CAT\readme". Before the start-up has noted
// that directory, `name` as given (in the current directory).
std::string catalogue_file(const tables::Memory& memory, std::string_view name);

}  // namespace tarsel::catalogue
