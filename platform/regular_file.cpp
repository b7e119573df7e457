#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarsel::platform {

int open_regular(const std::filesystem::path& path, int access, LinkRule links) {
  // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting,
  // and a device opens without waiting for a carrier (nor becomes the
  // controlling terminal); both are refused below.
  const int flags = access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == LinkRule::kRefuse ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  // Reads of the regular file block as usual from here on.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace tarsel::platform
