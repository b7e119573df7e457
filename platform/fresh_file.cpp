/*
 * Opens files for writing under their own name and makes temporary files next to a target.
 * open_fresh inspects the entry, then either truncates it or removes it and creates a new one,
 * starting over when the entry changes between those steps.
 */
#include "platform/fresh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarsel::platform {

bool written_through(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  return !S_ISREG(st.st_mode) || st.st_nlink > 1;
}

int open_fresh(const std::filesystem::path& path, int access, mode_t mode) {
  // O_NOFOLLOW makes open fail with ELOOP when the last component is a link, and O_NONBLOCK keeps
  // it from waiting on a FIFO.
  const int flags = access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
      }
      if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        const int fd = ::open(path.c_str(), flags | O_TRUNC);
        if (fd >= 0 || errno != ELOOP) return fd;
        continue;  // it became a link meanwhile
      }
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    } else if (errno != ENOENT) {
      return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    // EEXIST means something took the name after the check, so the next attempt inspects it again,
    // up to eight times.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int create_temporary_beside(const std::filesystem::path& target, std::string_view prefix, std::string& temp,
                            mode_t mode) {
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  // mkostemp replaces the six X characters in place, so this string holds the real path
  // afterwards.
  std::string name = (dir / std::string(prefix)).string() + "XXXXXX";
  // mkostemp creates with O_CREAT | O_EXCL, which never follows a link.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  ::fchmod(fd, mode);
  temp = std::move(name);
  return fd;
}

int create_temporary_beside(const std::filesystem::path& target, std::string& temp, mode_t mode) {
  return create_temporary_beside(target, "." + target.filename().string() + ".", temp, mode);
}

}  // namespace tarsel::platform
