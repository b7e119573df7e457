#pragma once
// Reads the DOS memory chain from the application's own block upward into
// the block table, up to the first block of DOS, of the root command
// processor or of anything loaded before it.
#include <cstdint>

#include "runner/runner_state.h"

namespace tarsel::runner {

inline constexpr int kChainInvalid = 7;
inline constexpr int kChainTooLong = 18;

// 0, or 7 (bad signature; the application's own block is not its own) or 18
// (80 blocks or more).
int walk_chain(RunnerState& s);

// The root command processor: the first PSP, following the parent links
// from `psp`, that names itself as its parent (0 when the links loop).
std::uint16_t root_command_processor(const machine::Memory& mem, std::uint16_t psp);

}  // namespace tarsel::runner
