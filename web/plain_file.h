#pragma once
// A file of the disc opened for reading through platform::open_regular:
// never through a link, without waiting on a FIFO or a device, and only
// when it is a regular file; read by offset, so that a download can take
// it in pieces.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tarsel::web {

class PlainFile {
 public:
  explicit PlainFile(const std::filesystem::path& path);
  ~PlainFile();
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // At most `limit` bytes from the start; nullopt when not open.
  std::optional<std::string> read_start(std::size_t limit) const;
  // Up to `length` bytes at `offset`; empty at the end or on a failure.
  std::string read_at(std::uint64_t offset, std::size_t length) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace tarsel::web
