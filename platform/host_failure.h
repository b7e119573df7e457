#pragma once
// Statuses for a host file operation that failed with an errno value, named
// for what happened: a file that cannot be created or opened (IoError, or
// NotFound, with the DOS code that fits), a write that finds no space
// (DiskFull: ENOSPC, EDQUOT) and any other failed write (WriteFailed). Each
// carries the host path and the host's reason ("cannot create PATH: REASON").
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarsel::platform {

// "cannot VERB PATH: REASON"
std::string host_reason(std::string_view verb, const std::filesystem::path& path, int err);

// A create ("create") or open ("open") of `path` refused with `err`; the
// message is `name`, the file as the program names it.
Status open_failure(std::string_view verb, std::string name, const std::filesystem::path& path, int err);
// A file at `path` that cannot be created: an IoError named by the file's
// own name, "path not found" (3) when a directory is missing.
Status create_failure(const std::filesystem::path& path, int err);
// A write to `path` that failed with `err`.
Status write_failure(std::string name, const std::filesystem::path& path, int err);

// Creates, beside `target`, the temporary file that takes its place once
// written whole: a directory at the name, or a plain file there that may
// not be written, is refused as a direct create would refuse it; a link,
// device or FIFO there is never written through. The descriptor goes to
// `fd` and the temporary's path to `temp`.
Status create_replacement(const std::filesystem::path& target, std::string& temp, int& fd);

}  // namespace tarsel::platform
