#pragma once
// The catalogue sessions the server threads share: a request takes one
// for as long as it works on the catalogue and gives it back, so no two
// requests ever move the same record pointer.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "services/context.h"

namespace tarsel::web {

class SessionPool {
 public:
  explicit SessionPool(std::vector<std::unique_ptr<Context>> sessions) : free_(std::move(sessions)) {}

  class Lease {
   public:
    Lease(SessionPool& pool, std::unique_ptr<Context> session) : pool_(pool), session_(std::move(session)) {}
    ~Lease() { pool_.give_back(std::move(session_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Context& operator*() const { return *session_; }

   private:
    SessionPool& pool_;
    std::unique_ptr<Context> session_;
  };

  // Waits until a session is free.
  Lease take();

 private:
  void give_back(std::unique_ptr<Context> session);

  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Context>> free_;
};

}  // namespace tarsel::web
