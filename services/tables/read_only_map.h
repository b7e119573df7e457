#pragma once
// A whole file mapped read-only into memory; opening costs no reading, and
// only the pages touched are read. Shared by the copies that hold it.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/status.h"

namespace tarsel::tables {

class ReadOnlyMap {
 public:
  // NotFound when the file cannot be opened; an empty file maps to no bytes.
  static Status open(const std::filesystem::path& path, std::shared_ptr<const ReadOnlyMap>& out);
  ~ReadOnlyMap();
  ReadOnlyMap(const ReadOnlyMap&) = delete;
  ReadOnlyMap& operator=(const ReadOnlyMap&) = delete;

  std::string_view bytes() const { return {data_, size_}; }
  // Copies `n` bytes at `offset` from the file itself, not through the map:
  // a look at a few bytes far apart in a large file costs no page fault.
  // False when the read fails or runs past the end.
  bool read_at(std::size_t offset, char* out, std::size_t n) const;

 private:
  ReadOnlyMap(int fd, const char* data, std::size_t size) : fd_(fd), data_(data), size_(size) {}
  int fd_;
  const char* data_;
  std::size_t size_;
};

}  // namespace tarsel::tables
