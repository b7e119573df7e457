#pragma once
// The three places the given-up memory goes: extended memory through the
// XMS driver, expanded memory through its manager, and the swap file. Each
// writes and reads areas of paragraphs one after another; the medium holds
// no header.
#include <cstdint>

#include "runner/runner_state.h"

namespace tarsel::runner {

bool xms_set_up(RunnerState& s);
bool xms_write(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs);
bool xms_read(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs);
void xms_release(RunnerState& s);

bool ems_set_up(RunnerState& s);
// A failed mapping releases the expanded memory.
bool ems_write(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs);
bool ems_read(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs);
void ems_release(RunnerState& s);

// In pieces of at most 4,032 paragraphs per DOS call.
bool file_write(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs);
bool file_read(RunnerState& s, std::uint16_t seg, std::uint32_t paragraphs);
bool file_close(RunnerState& s);
void file_delete(RunnerState& s);

}  // namespace tarsel::runner
