#include "archive/command_runner.h"

#include "runner/kavimocl.h"

namespace tarsel::archive {

CommandRunner real_command_runner() {
  return [](Context& ctx, std::string_view swap_locations, int kilobytes, std::string_view command) {
    return runner::KAVIMOCL(ctx, swap_locations, kilobytes, command);
  };
}

void run_command(Context& ctx, const CommandRunner& runner, int kilobytes, std::string_view command) {
  ctx.console.refresh();
  runner(ctx, "", kilobytes, command);
}

}  // namespace tarsel::archive
