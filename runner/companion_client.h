#pragma once
// Talks to the optional resident companion over INT 2Fh function CBh:
// the notices (2 going out, 3 back) and the handler service that supplies a
// handler per vector. No call is made when INT 2Fh was 0000:0000 at the
// start of the call.
#include <cstdint>
#include <optional>

#include "runner/runner_state.h"

namespace tarsel::runner {

inline constexpr int kNoticeGoingOut = 2;
inline constexpr int kNoticeBack = 3;

void send_companion_notice(RunnerState& s, int notice);

// The companion's handler for vector n, if it has one.
std::optional<machine::FarPtr> companion_handler(RunnerState& s, std::uint8_t n);

// The identification block in the resident part: "Kavimo" and the settings.
void write_identification_block(RunnerState& s);

}  // namespace tarsel::runner
