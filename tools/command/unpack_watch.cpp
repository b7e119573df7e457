/*
 * A thread measures the directory against its usage at construction and kills the process once the
 * bounds are passed. stop joins that thread before closing the descriptor it measures through.
 */
#include "tools/command/unpack_watch.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>

namespace tarsel::command {

UnpackWatch::UnpackWatch(pid_t pid, int dir_fd, const platform::UnpackBounds& bounds)
    : dir_fd_(dir_fd), before_(platform::tree_usage(dir_fd)) {
  thread_ = std::thread([this, pid, bounds] { watch(pid, bounds); });
}

void UnpackWatch::watch(pid_t pid, platform::UnpackBounds bounds) {
  while (!done_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kIntervalMilliseconds));
    // stop may have been called during the sleep.
    if (done_.load()) return;
    if (platform::past_bounds(platform::tree_usage(dir_fd_), before_, bounds)) {
      ::kill(pid, SIGKILL);
      return;
    }
  }
}

// The destructor's second call finds nothing to join and no descriptor to close.
void UnpackWatch::stop() {
  done_.store(true);
  if (thread_.joinable()) thread_.join();
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}

}  // namespace tarsel::command
