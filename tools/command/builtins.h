#pragma once
// The built-in commands: copy, del, echo, cd, exit, and a bare drive
// letter with a colon to change the current drive. Messages go to `out` as
// the DOS command processor words them.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/command/shell_state.h"

namespace tarsel::command {

// nullopt when words[0] names no built-in command.
std::optional<int> run_builtin(ShellState& state, const std::vector<std::string>& words, std::FILE* in,
                               std::FILE* out);

}  // namespace tarsel::command
