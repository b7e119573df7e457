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

}  // namespace tarsel::platform
