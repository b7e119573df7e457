#include "platform/host_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/fresh_file.h"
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
  const int code = err == ENOENT || err == ENOTDIR ? util::dos_error::kPathNotFound : dos_error_code(err);
  return Status::IoError(path.filename().string(), code).with_host_reason(host_reason("create", path, err));
}

Status write_failure(std::string name, const std::filesystem::path& path, int err) {
  Status s = err == ENOSPC || err == EDQUOT ? Status::DiskFull(std::move(name))
                                            : Status::WriteFailed(std::move(name), write_error_code(err));
  return std::move(s).with_host_reason(host_reason("write", path, err));
}

Status create_replacement(const std::filesystem::path& target, std::string& temp, int& fd) {
  fd = -1;
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return create_failure(target, EISDIR);
  if (exists && S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0) return create_failure(target, errno);
  fd = create_temporary_beside(target, temp, 0644);
  if (fd < 0) return create_failure(target, errno);
  return Status::Ok();
}

}  // namespace tarsel::platform
