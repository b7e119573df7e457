#pragma once
// The memory side of a call: copies the planned areas out to the first
// medium that takes them, moves the resident part, cuts the memory chain
// back so the given-up memory is one free block for the child, and after
// the child writes the chain back, copies the memory back and releases the
// medium.
#include "runner/runner_state.h"

namespace tarsel::runner {

// Fatal codes of the copy back.
inline constexpr int kFatalFileMissing = 2;
inline constexpr int kFatalRestore = 8;
inline constexpr int kFatalEms = 9;

// Plans for `kilobytes`, makes the vectors safe and copies out: 0, or the
// code that ends the call.
int plan_and_copy_out(RunnerState& s, std::uint32_t kilobytes);
// Frees the XMS block or the expanded memory, or deletes the swap file.
void discard_medium(RunnerState& s);
void move_resident_down(RunnerState& s);
void cut_chain_for_child(RunnerState& s);
void restore_chain(RunnerState& s);
// 0, or the fatal code (2, 8 or 9).
int copy_back(RunnerState& s);

}  // namespace tarsel::runner
