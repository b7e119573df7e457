#pragma once
// The two hooks that live while the child runs. The termination tracker on
// INT 21h counts the calls that end a process (4Ch and 31h) and notes their
// exit codes before passing every call on; the abort key on INT 09h ends the
// running process on Ctrl+Alt+Ins when DOS is not busy.
//
// On the Linux host the child owns the terminal while it runs, so that key
// cannot reach the application: the terminal's interrupt key ends the host
// child instead (the runner ignores it meanwhile), and the machine model
// then delivers Ctrl+Alt+Ins as INT 09h, so that this hook ends the model's
// child.
#include <cstdint>

#include "runner/runner_state.h"

namespace tarsel::runner {

void install_child_hooks(RunnerState& s);
void remove_child_hooks(RunnerState& s);

// The exit code of the process that ended just before the last one: c(n-1)
// of the codes c1..cn seen, when n is 2 or more; otherwise the last inner
// exit code stays FFFFh.
void settle_inner_exit_code(RunnerState& s);
std::uint16_t last_inner_exit_code(const machine::Machine& m);

}  // namespace tarsel::runner
