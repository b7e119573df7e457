/*
 * Turns loosely typed arguments into a ChildCall and runs it on the context's machine model. The
 * typed overload packs its values into the list form, so both take the same path. The machine
 * stays in the context between calls, while the terminal is lent to it for one call only.
 */
#include "runner/kavimocl.h"

#include <algorithm>
#include <cmath>

#include "runner/child_hooks.h"
#include "runner/child_runner.h"
#include "runner/resident_part.h"
#include "util/ascii.h"
#include "util/scope_exit.h"

namespace tarsel::runner {

namespace {

constexpr std::size_t kMaxSwapList = 254;
constexpr std::size_t kMaxCommand = 126;

// The negated test sends NaN to 0 along with zero and negatives. Fractions are dropped and large
// values capped before the cast: 2.9 gives 2, 70000 gives 65535.
std::uint16_t kilobytes_of(double v) {
  if (!(v > 0)) return 0;
  return static_cast<std::uint16_t>(std::min(std::floor(v), 65535.0));
}

ChildCall read_arguments(const std::vector<tables::Value>& args) {
  ChildCall call;
  std::string swap_list, command;
  if (!args.empty()) {
    if (args[0].is_text())
      swap_list = args[0].as_text().substr(0, kMaxSwapList);
    else if (args[0].is_number())
      call.kilobytes = kilobytes_of(args[0].as_double());
  }
  bool command_given = false;
  if (args.size() > 1) {
    if (args[1].is_number()) {
      call.kilobytes = kilobytes_of(args[1].as_double());
    } else if (args[1].is_text()) {
      command = args[1].as_text();
      command_given = true;
    }
  }
  if (!command_given && args.size() > 2 && args[2].is_text()) command = args[2].as_text();
  call.swap_list = util::trim(swap_list, " \t");
  // The cut comes before the trim, so blanks that end up last after the cut go too.
  call.command = util::trim(std::string_view(command).substr(0, std::min(command.size(), kMaxCommand)), " \t");
  return call;
}

}  // namespace

machine::Machine& runner_machine(Context& ctx) {
  if (!ctx.machine) {
    const auto env = ctx.env ? ctx.env : platform::process_environment();
    ctx.machine =
        std::make_unique<machine::Machine>(machine::machine_config_from_host(env, ctx.drives), ctx.drives);
  }
  // Runs on every use, also when only the exit code is read, so a repeat must keep what the last
  // call left there.
  install_resident_part(*ctx.machine);
  return *ctx.machine;
}

int KAVIMOCL(Context& ctx, const std::vector<tables::Value>& args) {
  auto& m = runner_machine(ctx);
  m.set_terminal(ctx.terminal.get());
  RunnerState state(m);
  // Detaches the terminal on an exception as well, so the longer-lived machine keeps no pointer to
  // it.
  const util::ScopeExit lend_no_terminal([&m] { m.set_terminal(nullptr); });
  const int result = run_child_call(state, read_arguments(args));
  m.take_back_terminal();
  return result;
}

int KAVIMOCL(Context& ctx, std::string_view swap_locations, double kilobytes, std::string_view command) {
  return KAVIMOCL(ctx, {tables::Value::text(std::string(swap_locations)), tables::Value::number(kilobytes),
                        tables::Value::text(std::string(command))});
}

std::uint16_t last_inner_exit_code(Context& ctx) { return runner::last_inner_exit_code(runner_machine(ctx)); }

}  // namespace tarsel::runner
