/*
 * Builds a Status from an errno value, pairing a DOS error code with the host's reason text. The
 * value is passed in as err and errno is not read here, so callers have to save it before other
 * calls change it.
 */
#include "platform/host_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_error.h"
#include "util/dos_error_codes.h"

namespace tarsel::platform {

std::string host_reason(std::string_view verb, const std::filesystem::path& path, int err) {
  return "cannot " + std::string(verb) + " " + path.string() + ": " + std::strerror(err);
}

Status open_failure(std::string_view verb, std::string name, const std::filesystem::path& path, int err) {
  const int code = dos_error_code(err);
  Status s = err == ENOENT ? Status::NotFound(std::move(name), code) : Status::IoError(std::move(name), code);
  return std::move(s).with_host_reason(host_reason(verb, path, err));
}

Status create_failure(const std::filesystem::path& path, int err) {
  // A file about to be created need not exist, so ENOENT here points to a missing directory on the
  // way to it.
  const int code = err == ENOENT || err == ENOTDIR ? util::dos_error::kPathNotFound : dos_error_code(err);
  return Status::IoError(path.filename().string(), code).with_host_reason(host_reason("create", path, err));
}

Status write_failure(std::string name, const std::filesystem::path& path, int err) {
  // An exhausted quota (EDQUOT) is reported as a full disk too.
  Status s = err == ENOSPC || err == EDQUOT ? Status::DiskFull(std::move(name))
                                            : Status::WriteFailed(std::move(name), write_error_code(err));
  return std::move(s).with_host_reason(host_reason("write", path, err));
}

}  // namespace tarsel::platform
