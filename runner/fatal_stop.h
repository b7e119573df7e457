#pragma once
// Ends the program when the application's memory cannot be brought back:
// the medium is discarded, "FATAL ERROR: " and the message are written
// through DOS, the vectors that still point at lost memory are dealt with,
// and the program ends through DOS function 4Ch with the code.
//
// R at the reboot-or-flush question cannot restart a Linux machine: the
// program then ends the same way, without putting the vectors back, and the
// entry point gives the terminal back as on every other end.
#include <string_view>

#include "runner/runner_state.h"

namespace tarsel::runner {

std::string_view fatal_message(int code);

[[noreturn]] void fatal_stop(RunnerState& s, int code);

}  // namespace tarsel::runner
