#pragma once
// Read-only access to one host file by byte position, for the text viewer.
// Reads never fail loudly: a read that fails counts as a read of 0 bytes.
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/status.h"

namespace tarsel::viewer {

class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens a regular file for reading. Directories, pipes and devices are
  // refused, so that a strange entry in an unpacked archive can neither
  // block the viewer nor feed it endless data.
  Status open(const std::filesystem::path& path);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // The file's size, found when it was opened (0 when that failed).
  std::int64_t size() const { return size_; }

  // Reads up to out.size() bytes from `position`; returns how many arrived
  // (0 when the read fails or the position lies at or past the end).
  int read_at(std::int64_t position, std::span<std::uint8_t> out) const;

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

}  // namespace tarsel::viewer
