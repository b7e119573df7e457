#pragma once
// Finds the command processor: the value of the first environment string
// that begins with exactly "COMSPEC=", copied into the path buffer of the
// resident part (which keeps its last value, at first "C:\COMMAND.COM").
#include "runner/runner_state.h"

namespace tarsel::runner {

inline constexpr int kProcessorNotFound = 6;

// Looks the path up in the application's environment block; a value longer
// than 79 characters is refused and the path keeps its last value.
void find_command_processor(RunnerState& s);

// 0 when the file exists (find first, mask 27h), else 6.
int check_command_processor(RunnerState& s);

}  // namespace tarsel::runner
