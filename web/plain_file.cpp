/*
 * Opens a file once and reads it by offset: read_start gathers its pieces through read_at, whose
 * pread leaves the descriptor's position alone, so reads at different offsets do not disturb one
 * another.
 */
#include "web/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace tarsel::web {

PlainFile::PlainFile(const std::filesystem::path& path) {
  fd_ = platform::open_regular(path, O_RDONLY, platform::LinkRule::kRefuse);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
}

PlainFile::~PlainFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> PlainFile::read_start(std::size_t limit) const {
  if (fd_ < 0) return std::nullopt;
  std::string bytes;
  while (bytes.size() < limit) {
    std::string chunk = read_at(bytes.size(), std::min<std::size_t>(limit - bytes.size(), 1 << 16));
    if (chunk.empty()) break;
    bytes += chunk;
  }
  return bytes;
}

std::string PlainFile::read_at(std::uint64_t offset, std::size_t length) const {
  std::string out(length, '\0');
  // A read interrupted by a signal is tried again. The string is then cut to what came, so it can
  // be shorter than `length`.
  for (;;) {
    const ssize_t n = ::pread(fd_, out.data(), length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
  }
}

}  // namespace tarsel::web
