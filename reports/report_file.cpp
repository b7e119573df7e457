#include "reports/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarsel::reports {

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status ReportFile::create(const std::filesystem::path& host) {
  if (fd_ >= 0) ::close(fd_);
  buffer_.clear();
  buffer_.reserve(kBufferSize + (kBufferSize >> 2));
  fd_ = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ >= 0) return Status::Ok();
  const int code = errno == ENOENT ? 3 : errno == EACCES || errno == EISDIR ? 5 : 4;
  return Status::IoError("cannot create " + host.string(), code);
}

void ReportFile::flush() {
  std::string_view rest = buffer_;
  while (fd_ >= 0 && !rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      continue_after_full_disk(site_);
      break;
    }
  }
  buffer_.clear();
}

void ReportFile::close() {
  if (fd_ < 0) return;
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) continue_after_full_disk(site_);
}

}  // namespace tarsel::reports
