#pragma once
// ISDIR(PATHNAME): true when a file can be created in the directory
// PATHNAME. It creates and removes a probe file "deleteme.!!!" there, so a
// missing directory, a read-only one and a full disk all give false; no
// file is left behind.
#include <string>
#include <string_view>

#include "services/context.h"

namespace tarsel::archive {

// The probe file's name: PATHNAME + "\deleteme.!!!", every double backslash
// made one, leading and trailing blanks removed.
std::string probe_file_name(std::string_view pathname);

bool ISDIR(Context& ctx, std::string_view pathname);

}  // namespace tarsel::archive
