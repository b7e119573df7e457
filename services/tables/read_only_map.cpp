/*
 * Maps a regular file and keeps its descriptor open beside the mapping, because read_at() reads
 * through the descriptor; the destructor releases both.
 */
#include "services/tables/read_only_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace tarsel::tables {

Status ReadOnlyMap::open(const std::filesystem::path& path, std::shared_ptr<const ReadOnlyMap>& out) {
  // Never waits on a FIFO planted at the name; only a regular file maps.
  const int fd = platform::open_regular(path, O_RDONLY, platform::LinkRule::kFollow);
  if (fd < 0) return Status::NotFound("cannot open " + path.string());
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return Status::NotFound("cannot open " + path.string());
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file gets a null pointer, which the destructor does
  // not unmap.
  void* p = size ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
  if (p == MAP_FAILED) {
    ::close(fd);
    return Status::IoError("cannot map " + path.string(), 5);
  }
  // The constructor is private, out of reach of std::make_shared. `out` changes only on success.
  out.reset(new ReadOnlyMap(fd, static_cast<const char*>(p), size));
  return Status::Ok();
}

ReadOnlyMap::~ReadOnlyMap() {
  if (data_) munmap(const_cast<char*>(data_), size_);
  ::close(fd_);
}

bool ReadOnlyMap::read_at(std::size_t offset, char* out, std::size_t n) const {
  // Written as a subtraction because offset + n could overflow.
  if (offset > size_ || n > size_ - offset) return false;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file has become shorter since it was opened; `out` may then be partly filled.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace tarsel::tables
