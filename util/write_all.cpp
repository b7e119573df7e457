/*
 * Repeats write or pwrite until the bytes run out or a call fails or takes nothing, and returns
 * the error as a value.
 */
#include "util/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace tarsel::util {

int write_all(int fd, std::string_view bytes, std::size_t* written) {
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, and retrying it could loop forever.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written) *written = done;
  return error;
}

int write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // pwrite leaves the file position alone, so the offset must advance in step with the bytes
    // removed.
    offset += n;
  }
  return 0;
}

}  // namespace tarsel::util
