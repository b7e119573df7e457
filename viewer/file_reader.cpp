/*
 * Holds one descriptor at a time: open() measures the file once, and read_at() then reads by
 * absolute position.
 */
#include "viewer/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace tarsel::viewer {

FileReader::~FileReader() { close(); }

Status FileReader::open(const std::filesystem::path& path) {
  // Done first, so a failed open leaves the reader closed with size 0.
  close();
  // A named pipe or device never stalls the open: it is refused.
  const int fd = platform::open_regular(path, O_RDONLY, platform::LinkRule::kFollow);
  if (fd < 0)
    return Status::NotFound((errno == EINVAL ? "not a regular file: " : "cannot open ") + path.string());
  fd_ = fd;
  // The offset this leaves at the end does not matter, as pread ignores it.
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
    // If 1000 of 4096 bytes arrive, the next call asks for 3096 at position + 1000.
    const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(position + got));
    if (n < 0 && errno == EINTR) continue;
    // At the file's end or on an error, the bytes already read still count.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<int>(got);
}

}  // namespace tarsel::viewer
