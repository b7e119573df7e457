#pragma once
// The write-back of a large new file, started while it is still being
// written: a thread of its own asks the kernel to begin writing each new
// stretch of the file to the disk (sync_file_range), so that the fsync that
// makes the file durable before it takes its name finds little left to do,
// and dirty pages never pile up behind the writer. Files smaller than one
// stretch never start the thread.
//
// Only the fsync reports write-back errors: the thread's requests neither
// wait for the disk nor take an error away from it.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tarsel::platform {

class BackgroundWriteback {
 public:
  static constexpr std::uint64_t kStretch = std::uint64_t{16} << 20;

  BackgroundWriteback() = default;
  BackgroundWriteback(const BackgroundWriteback&) = delete;
  BackgroundWriteback& operator=(const BackgroundWriteback&) = delete;
  ~BackgroundWriteback() { stop(); }

  // Follows the file open as `fd` from its first byte on (stops following
  // the one before).
  void follow(int fd);
  // The bytes of the file from its start that have been handed to the
  // kernel so far (from the thread that writes the file).
  void written(std::uint64_t bytes);
  // Stops and waits for the thread; to be called before the file is
  // synced or closed.
  void stop();

  // Stretches asked for so far (for the tests).
  std::uint64_t requests() const;

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  std::uint64_t requested_ = 0;  // the bytes asked for so far
  std::uint64_t requests_ = 0;
  bool stopping_ = false;
  // Where written() next takes the lock; only the writing thread uses it.
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::uint64_t next_stretch_ = kNever;
};

}  // namespace tarsel::platform
