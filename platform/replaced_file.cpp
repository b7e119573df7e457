#include "platform/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::platform {
namespace {

bool worth_releasing(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
         static_cast<std::uint64_t>(st.st_size) >= ReplacedFile::kLeastSize;
}

}  // namespace

ReplacedFile::ReplacedFile(const std::filesystem::path& target) {
  // Looked at by name first, so that no device or FIFO standing there is
  // ever opened; the file opened must then be the one looked at.
  struct stat named {};
  if (::lstat(target.c_str(), &named) != 0 || !worth_releasing(named)) return;
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
      !worth_releasing(opened)) {
    ::close(fd);
    return;
  }
  thread_ = std::jthread([fd] {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  });
}

}  // namespace tarsel::platform
