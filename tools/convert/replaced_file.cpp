/*
 * Opens a regular file that is large enough and has one link, then leaves dropping its cached
 * pages and the closing of its descriptor to a background thread; other targets start no thread.
 */
#include "tools/convert/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::convert {

ReplacedFile::ReplacedFile(const std::filesystem::path& target) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      static_cast<std::uint64_t>(st.st_size) < kLeastSize) {
    ::close(fd);
    return;
  }
  thread_ = std::jthread([fd] {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  });
}

}  // namespace tarsel::convert
