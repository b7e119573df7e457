#pragma once
// Decides which memory the child gets: from the highest managed block down,
// whole blocks and at most one top part, until the need is met; and whether
// the resident part has to move down out of the way.
#include <cstdint>

#include "runner/runner_state.h"

namespace tarsel::runner {

// N = (K + 4) x 64 paragraphs (FFFFh for K = 0: as much as possible).
std::uint32_t need_for_kilobytes(std::uint32_t kilobytes);

// Fills s.plan and the block marks from s.table.
void plan_swap(RunnerState& s, std::uint32_t kilobytes);

// Whether paragraph P lies in memory that is given up to the child.
bool is_given_up(const RunnerState& s, std::uint16_t paragraph);

}  // namespace tarsel::runner
