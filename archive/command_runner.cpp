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
  runner(ctx, "", kilobytes, command);
  return true;
}

}  // namespace tarsel::archive
