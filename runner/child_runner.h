#pragma once
// One call of the child command runner on the machine model: the whole
// order from saving the caller's context to giving back the result, with
// the early returns and the fatal stop.
#include <cstdint>
#include <string>

#include "runner/runner_state.h"

namespace tarsel::runner {

struct ChildCall {
  std::string swap_list;  // at most 254 characters, trimmed
  std::uint16_t kilobytes = 0;
  std::string command;  // at most 126 characters, trimmed
};

inline constexpr int kHandleTableTooLarge = 14;
inline constexpr int kNotEnoughMemory = 19;

// The result code: 0 when the command processor ran and ended, else the
// code of the failure.
int run_child_call(RunnerState& s, const ChildCall& call);

}  // namespace tarsel::runner
