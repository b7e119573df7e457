#pragma once
// KAVIMOCL(swap locations, kilobytes, command): runs a command line through
// the command processor as a child process, with the application's memory
// swapped out and brought back, and returns the result code (0 when the
// command processor ran and ended).
//
// Arguments are told apart by their type: a text first argument is the
// swap-location list, a number there is the kilobyte count; a number second
// is the kilobyte count, a text second is the command (a third is then not
// looked at); a text third is the command. Missing ones are empty, 0 and
// empty.
#include <cstdint>
#include <string_view>
#include <vector>

#include "services/context.h"
#include "services/tables/value.h"

namespace tarsel::runner {

int KAVIMOCL(Context& ctx, const std::vector<tables::Value>& args);
int KAVIMOCL(Context& ctx, std::string_view swap_locations, double kilobytes, std::string_view command);

// The machine model of the context, made on first use with the resident
// part installed.
machine::Machine& runner_machine(Context& ctx);

// The exit code of the program the command processor ran in the last call
// (FFFFh when it ran only a built-in command).
std::uint16_t last_inner_exit_code(Context& ctx);

}  // namespace tarsel::runner
