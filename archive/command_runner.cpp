/*
 * Passes command lines to a replaceable runner, turning away those that are too long before the
 * runner sees them. The failure-keeping variant wraps the plain one and switches a machine flag
 * around it.
 */
#include "archive/command_runner.h"

#include "archive/location_prompt.h"
#include "runner/command_tail.h"
#include "runner/kavimocl.h"

namespace tarsel::archive {

CommandRunner real_command_runner() {
  return [](Context& ctx, std::string_view swap_locations, int kilobytes, std::string_view command) {
    return runner::KAVIMOCL(ctx, swap_locations, kilobytes, command);
  };
}

bool fits_command_processor(std::string_view command) { return command.size() <= runner::kMaxTailCommand; }

bool run_command(Context& ctx, const CommandRunner& runner, int kilobytes, std::string_view command, int row,
                 int col) {
  if (!fits_command_processor(command)) {
    refuse(ctx, row, col, kCommandTooLong);
    return false;
  }
  ctx.console.refresh();
  // The result code is dropped, so true means that the command was handed over, not that it
  // succeeded.
  runner(ctx, "", kilobytes, command);
  return true;
}

bool run_command_keeping_failure(Context& ctx, const CommandRunner& runner, int kilobytes,
                                 std::string_view command, int row, int col) {
  machine::Machine& m = runner::runner_machine(ctx);
  // The flag outlasts this call, so the normal and the exception path both clear it; otherwise it
  // would still apply to later commands.
  m.keep_failed_output(true);
  try {
    const bool ran = run_command(ctx, runner, kilobytes, command, row, col);
    m.keep_failed_output(false);
    return ran;
  } catch (...) {
    m.keep_failed_output(false);
    throw;
  }
}

}  // namespace tarsel::archive
