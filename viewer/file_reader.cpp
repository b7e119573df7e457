/*
 * Keeps one descriptor from open to close and reads by explicit position, so reads depend on no
 * file cursor and can come in any order.
 */
#include "viewer/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarsel::viewer {

FileReader::~FileReader() { close(); }

Status FileReader::open(const std::filesystem::path& path) {
  // Closing first means a failed open leaves the reader closed with size 0, not still on the
  // earlier file.
  close();
  // O_NONBLOCK keeps a named pipe from stalling the open; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Status::NotFound("cannot open " + path.string());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::NotFound("not a regular file: " + path.string());
  }
  fd_ = fd;
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  size_ = end > 0 ? static_cast<std::int64_t>(end) : 0;
  return Status::Ok();
}

void FileReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

int FileReader::read_at(std::int64_t position, std::span<std::uint8_t> out) const {
  if (fd_ < 0 || position < 0) return 0;
  std::size_t got = 0;
  while (got < out.size()) {
    // A short read is continued: after 1000 of 4096 bytes, the next call asks for 3096 at position
    // + 1000.
    const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(position + got));
    if (n < 0 && errno == EINTR) continue;
    // End of file and an error both stop here and keep the bytes already gathered.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<int>(got);
}

}  // namespace tarsel::viewer
