#pragma once
// How the program ends on a file failure the user cannot go on from. The
// failure line stays on row 0 of the program's screen, which goes when the
// terminal is given back; the reason the program leaves on standard error
// names the host path and the host's reason when the failure carries them.
#include <string>
#include <string_view>

#include "platform/status.h"
#include "services/tables/failure_reporter.h"

namespace tarsel::tables {

// The reason for an end after a refused retry of an open: the host's
// reason, else "open error FILE (code)".
std::string open_end_reason(std::string_view file, const Status& status);

// A write that failed for another reason than a full disk: "Proc OP line N,
// write error FILE (code)" on row 0, then the program ends (ProgramExit
// with the host's reason).
[[noreturn]] void end_on_write_failure(FailureReporter* reporter, std::string_view operation, int statement,
                                       std::string_view file, const Status& status);

}  // namespace tarsel::tables
