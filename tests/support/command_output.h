#pragma once
// What a shell command writes to its standard output, and how it ended.
#include <string>

namespace tarsel::testing {

struct CommandResult {
  std::string output;
  int exit_status = -1;  // -1 when it did not exit by itself (or did not start)
};

// Runs `command` with /bin/sh and reads all it writes to standard output.
CommandResult run_command(const std::string& command);
std::string command_output(const std::string& command);

}  // namespace tarsel::testing
