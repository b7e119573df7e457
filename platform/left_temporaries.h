#pragma once
// Temporary files left beside a file by a run that was killed while it
// wrote the file (a kill that no handler sees leaves the temporary behind,
// the old file whole). They carry the names create_temporary_beside()
// gives by default: "." and the file's name, ".", six more characters.
#include <filesystem>

namespace tarsel::platform {

// Removes the plain files beside `target` named as its temporaries (the
// name compared without regard to case); links and directories so named
// are left alone. The number removed.
int remove_left_temporaries(const std::filesystem::path& target);

}  // namespace tarsel::platform
