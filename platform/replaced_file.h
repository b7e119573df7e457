#pragma once
// The file an output is about to replace: a large one's cached pages are
// let go of on a thread of its own while the new file is being written, so
// that the rename over it at the close (which frees whatever is still
// cached of it) is quick. Its bytes are not touched: when the new file is
// not completed, the old one stays as it was and is only read from the
// disk again. A file with more than one name, a symbolic link and anything
// but a regular file are left alone.
#include <cstdint>
#include <filesystem>
#include <thread>

namespace tarsel::platform {

class ReplacedFile {
 public:
  static constexpr std::uint64_t kLeastSize = std::uint64_t{16} << 20;

  // Starts letting go of `target`'s pages when it is worth it.
  explicit ReplacedFile(const std::filesystem::path& target);
  // Waits for the thread.
  ~ReplacedFile() = default;
  bool releasing() const { return thread_.joinable(); }

 private:
  std::jthread thread_;
};

}  // namespace tarsel::platform
