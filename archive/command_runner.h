#pragma once
// How the archive operations run a command: through the child command
// runner KAVIMOCL. The runner is a function object in the operations'
// inputs so that a test can watch the command lines; by default it is the
// real runner.
#include <functional>
#include <string_view>

#include "services/context.h"

namespace tarsel::archive {

// (context, swap locations, kilobytes, command) -> the runner's result code.
using CommandRunner = std::function<int(Context&, std::string_view, int, std::string_view)>;

CommandRunner real_command_runner();

// Shows the screen as it stands (the wait message, the answers), then runs
// the command; the runner's result is not examined.
void run_command(Context& ctx, const CommandRunner& runner, int kilobytes, std::string_view command);

}  // namespace tarsel::archive
