#pragma once
// While the host's unpacking program runs, what it has written below its
// working directory is measured every few milliseconds (platform/
// unpacked_tree.h); once that passes the unpacking bounds the program is
// stopped, so an archive whose headers understate its files writes at most
// the bounds and what one interval lets through. Tarsel measures the
// directory again afterwards, clears it and says the archive is too large.
#include <sys/types.h>

#include <atomic>
#include <thread>

#include "platform/unpacked_tree.h"

namespace tarsel::command {

class UnpackWatch {
 public:
  // Watches the directory open as `dir_fd` (taken over and closed) for
  // the program `pid`; from the usage it has now on.
  UnpackWatch(pid_t pid, int dir_fd, const platform::UnpackBounds& bounds);
  // Call once the program has ended but before it is reaped (waitid with
  // WNOWAIT), so that its process id cannot name another process yet.
  void stop();
  ~UnpackWatch() { stop(); }
  UnpackWatch(const UnpackWatch&) = delete;
  UnpackWatch& operator=(const UnpackWatch&) = delete;

  static constexpr int kIntervalMilliseconds = 5;

 private:
  void watch(pid_t pid, platform::UnpackBounds bounds);

  int dir_fd_;
  platform::TreeUsage before_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace tarsel::command
