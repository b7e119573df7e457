/*
 * Counts the bytes written to a followed file and wakes a helper thread that asks the kernel to
 * start writing them to disk. follow() resets the counters, written() starts the thread at the
 * first full stretch, run() covers everything not yet asked for in one request, and stop() joins
 * the thread.
 */
#include "platform/background_writeback.h"

#include <fcntl.h>

namespace tarsel::platform {

void BackgroundWriteback::follow(int fd) {
  stop();
  const std::lock_guard lock(mutex_);
  fd_ = fd;
  written_ = requested_ = requests_ = 0;
  stopping_ = false;
  next_stretch_ = kStretch;
}

void BackgroundWriteback::written(std::uint64_t bytes) {
  // Called for every write: the lock is taken only once a stretch is new.
  if (bytes < next_stretch_) return;
  next_stretch_ = bytes + kStretch;
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    written_ = bytes;
    wake = written_ >= requested_ + kStretch;
    if (wake && !thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  if (wake) changed_.notify_one();
}

void BackgroundWriteback::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || written_ >= requested_ + kStretch; });
    if (stopping_) return;
    const std::uint64_t from = requested_, to = written_;
    const int fd = fd_;
    requested_ = to;
    ++requests_;
    // The request runs without the lock, so written() need not wait for it; requested_ has already
    // moved on.
    lock.unlock();
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
    lock.lock();
  }
}

void BackgroundWriteback::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
  next_stretch_ = kNever;
  const std::lock_guard lock(mutex_);
  fd_ = -1;
}

std::uint64_t BackgroundWriteback::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tarsel::platform
