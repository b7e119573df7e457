#include "archive/command_runner.h"

#include "archive/location_prompt.h"
#include "platform/machine/machine.h"
#include "runner/command_tail.h"
#include "runner/kavimocl.h"
#include "runner/refusal_reason.h"
#include "util/scope_exit.h"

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
  const int result = runner(ctx, "", kilobytes, command);
  if (result == 0) return true;
  // A command that was not run must not look done: the reason is shown
  // now and left on standard error at the end.
  const std::string reason = runner::refusal_reason(result);
  ctx.end_notes.add("a command was not run, " + reason + " (result code " + std::to_string(result) +
                    "): " + std::string(command));
  refuse(ctx, row, col, "Not run: " + reason + ". Press any key.");
  return false;
}

bool run_command_keeping_failure(Context& ctx, const CommandRunner& runner, int kilobytes,
                                 std::string_view command, int row, int col) {
  machine::Machine& m = runner::runner_machine(ctx);
  m.keep_failed_output(true);
  const util::ScopeExit keep_no_more([&m] { m.keep_failed_output(false); });
  // The command processor's messages begin on a row of their own, below
  // the answers.
  ctx.console.set_cursor(row, 0);
  return run_command(ctx, runner, kilobytes, command, row, col);
}

}  // namespace tarsel::archive
