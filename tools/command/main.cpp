// tarsel-command: the command processor that the child command runner
// starts. "tarsel-command /c COMMAND" runs one command line; without /c it
// prompts and reads command lines until exit. After /c its exit code is
// that of the command it ran (0 for a built-in command that went through).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/machine/child_report.h"
#include "platform/program_search.h"
#include "tools/command/command_processor.h"
#include "tools/command/external_program.h"

extern char** environ;

namespace {

tarsel::command::ShellState state_from_environment() {
  auto env = tarsel::platform::process_environment();
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  std::optional<tarsel::platform::Drives> drives;
  if (auto value = env(tarsel::machine::kDrivesVariable))
    drives = tarsel::platform::Drives::from_environment_value(*value);
  if (!drives) drives = tarsel::platform::Drives::from_environment(env, cwd);
  // Write failures a test asks for (see platform/file_faults.h).
  if (auto value = env(tarsel::platform::kFailWritesVariable))
    if (auto faults = tarsel::platform::FileFaults::from_environment_value(*value))
      drives->faults() = *faults;
  tarsel::command::ShellState state{
      *drives, tarsel::platform::Printer::from_environment(env), {}, {}, {}, false, 0};
  const std::string report_prefix = std::string(tarsel::machine::kReportVariable) + "=";
  for (char** e = environ; e && *e; ++e) {
    // Programs started from here report nothing to the runner themselves.
    if (std::string(*e).rfind(report_prefix, 0) == 0) continue;
    state.environment.emplace_back(*e);
  }
  state.host_path = env("PATH").value_or(std::string(tarsel::platform::kDefaultSearchPath));
  state.report_path = env(tarsel::machine::kReportVariable).value_or("");
  // The report descriptor is the runner's and this program's alone: the
  // programs started from here do not inherit it.
  if (state.report_path == tarsel::machine::kChildReportPath)
    ::fcntl(tarsel::machine::kChildReportFd, F_SETFD, FD_CLOEXEC);
  state.starting_place = tarsel::command::current_place(state.drives);
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  tarsel::command::CommandProcessor processor(state_from_environment());
  std::string line;
  bool one_line = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!one_line && (arg == "/c" || arg == "/C")) {
      one_line = true;
      continue;
    }
    if (one_line) {
      if (!line.empty()) line += ' ';
      line += arg;
    }
  }
  if (one_line)
    processor.run_line(line, stdin, stdout, stderr);
  else
    processor.interactive(stdin, stdout, stderr);
  std::fflush(stdout);
  auto& state = processor.state();
  tarsel::machine::report_drives(state.report_path, state.drives.to_environment_value());
  // After /c the exit code is that of the command run, so that a caller can
  // tell a failed copy from one that went through.
  return one_line ? state.last_exit_code & 0xFF : 0;
}
