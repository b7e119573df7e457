#pragma once
// Keeps the interrupt vectors safe while part of the application's memory
// is given up: saves all 256 at the start of a call, aims those that would
// point into given-up memory at safe targets (the companion's handlers, the
// runner's null and critical-error handlers, the PSP's terminate address),
// follows the resident part when it moves, and puts every vector back.
#include <cstdint>

#include "runner/runner_state.h"

namespace tarsel::runner {

void save_vectors(RunnerState& s);
// 0, or 13 + 256 x n for vector n that would point into given-up memory and
// may not be aimed at the null handler.
int make_vectors_safe(RunnerState& s);
void repoint_after_move(RunnerState& s);
void vectors_after_child(RunnerState& s);
void restore_vectors(RunnerState& s);

// What the fatal stop did about vectors that still point at lost memory.
enum class FatalVectorOutcome { kNothingLeft, kCompanionServes, kReboot, kFlushed };
FatalVectorOutcome fatal_vector_step(RunnerState& s);

}  // namespace tarsel::runner
