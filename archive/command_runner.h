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

// Whether the command processor takes `command` whole. A longer one would
// be cut, and a cut command can name another file than the one meant (a
// copy landing under another name), so it is never run.
bool fits_command_processor(std::string_view command);

// Shows the screen as it stands (the wait message, the answers), then runs
// the command. A command that does not fit the command processor is not
// run: the message kCommandTooLong stands at (row, col) until a key is
// pressed, and the result is false. So is a command the runner refuses (no
// command processor, too little memory, a swap failure): "Not run: " and
// the reason stand at (row, col) until a key is pressed, and the reason is
// noted for standard error at the end of the run.
bool run_command(Context& ctx, const CommandRunner& runner, int kilobytes, std::string_view command, int row,
                 int col);
// The same for a command whose failure the user must see: its messages
// begin at the start of `row`, and when the command processor ends with a
// non-zero exit code they stay on the program's screen until a key is
// pressed.
bool run_command_keeping_failure(Context& ctx, const CommandRunner& runner, int kilobytes,
                                 std::string_view command, int row, int col);

}  // namespace tarsel::archive
