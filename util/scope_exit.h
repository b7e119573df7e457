#pragma once
// A clean-up that runs when the scope holding it is left, by a return or by
// an exception alike.
#include <utility>

namespace tarsel::util {

template <typename CleanUp>
class ScopeExit {
 public:
  explicit ScopeExit(CleanUp clean_up) : clean_up_(std::move(clean_up)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { clean_up_(); }

 private:
  CleanUp clean_up_;
};

}  // namespace tarsel::util
