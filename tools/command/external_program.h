#pragma once
// Programs the command processor starts: the host's own programs only. A
// command naming "unzip" (in any case, with ".COM" or ".EXE", in any
// directory) runs the host's unpacking program (platform/host_unzip.h);
// any other name without a directory is looked for on the host's PATH, and
// a program on a drive is never run. Arguments that name existing DOS
// files are handed over as host paths.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command/shell_state.h"

namespace tarsel::command {

std::optional<std::filesystem::path> find_program(const ShellState& state, std::string_view word);

// The current drive and directory in DOS form ("D:\\CAT\\$.TMP").
std::string current_place(const platform::Drives& drives);

// An argument with a drive or a backslash that names an existing entry, or
// a new file in an existing directory, becomes that host path; every other
// argument (options such as -o) is passed on as written.
std::string host_argument(const platform::Drives& drives, const std::string& arg);

// Runs the program with the three streams (what it writes to a terminal
// goes through terminal_relay.h); its exit code (128 + signal when
// a signal ended it), or -1 when it could not be started.
int run_program(const ShellState& state, const std::filesystem::path& program,
                const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace tarsel::command
