#include "services/tables/read_only_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::tables {

Status ReadOnlyMap::open(const std::filesystem::path& path, std::shared_ptr<const ReadOnlyMap>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::NotFound("cannot open " + path.string());
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::NotFound("cannot open " + path.string());
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* p = size ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
  ::close(fd);  // the map keeps the file
  if (p == MAP_FAILED) return Status::IoError("cannot map " + path.string(), 5);
  out.reset(new ReadOnlyMap(static_cast<const char*>(p), size));
  return Status::Ok();
}

ReadOnlyMap::~ReadOnlyMap() {
  if (data_) munmap(const_cast<char*>(data_), size_);
}

}  // namespace tarsel::tables
