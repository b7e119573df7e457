/*
 * Runs a shell command through popen, gathers its standard output into one string and reduces the
 * wait status to a plain exit code.
 */
#include "tests/support/command_output.h"

#include <sys/wait.h>

#include <cstdio>

namespace tarsel::testing {

CommandResult run_command(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit code and gives -1, like a failed pclose; `exit 3`
  // gives 3.
  result.exit_status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string command_output(const std::string& command) { return run_command(command).output; }

}  // namespace tarsel::testing
