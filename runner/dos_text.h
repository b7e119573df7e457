#pragma once
// Writes text through DOS function 09h ('$'-terminated, from the runner's
// DTA buffer in the resident part).
#include <string_view>

#include "runner/runner_state.h"

namespace tarsel::runner {

void write_dos_text(RunnerState& s, std::string_view text);

}  // namespace tarsel::runner
