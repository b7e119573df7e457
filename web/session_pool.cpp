/*
 * Lends out sessions under one mutex: a taker blocks until the list holds one, and the Lease's
 * destructor returns it, waking one waiter.
 */
#include "web/session_pool.h"

namespace tarsel::web {

SessionPool::Lease SessionPool::take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return !free_.empty(); });
  std::unique_ptr<Context> session = std::move(free_.back());
  free_.pop_back();
  return Lease(*this, std::move(session));
}

void SessionPool::give_back(std::unique_ptr<Context> session) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(session));
  }
  freed_.notify_one();
}

}  // namespace tarsel::web
