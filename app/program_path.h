#pragma once
// Where the program file is, as the start-up needs it: argument 0 in DOS
// form, and the program's drive and directory taken from it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"

namespace tarsel::app {

// The host path of the program as it was started: argv[0] made absolute
// against `host_cwd`, or looked up by the one PATH search (absolute
// directories of `path_env` only) when it holds no slash; a bare name that
// search does not find is the running program file (/proc/self/exe).
// Symbolic links are not followed, so a link to the program placed in a
// catalogue directory and started by its path makes that directory the
// program's.
std::filesystem::path started_program(std::string_view argv0, const std::optional<std::string>& path_env,
                                      const std::filesystem::path& host_cwd);

// The program arguments: argument 0 the program's full path in DOS form
// ("C:\HOME\ME\CAT\tarsel"; the host path itself when no drive holds it),
// then the command-line words as given.
std::vector<std::string> program_arguments(const platform::Drives& drives,
                                           const std::filesystem::path& program,
                                           const std::vector<std::string>& words);

// True when the program file (links resolved) stands where an install put
// it: the command processor stand-in lies in the private program directory
// that the install places beside the program's own (../libexec/tarsel).
// The build tree's program is not the installed one.
bool runs_installed(const std::filesystem::path& program_file);

// EXEDRIVE: the first two characters of the program path ("D:").
std::string program_drive(std::string_view program_path);
// EXEDIR: the path after the drive, cut before its last backslash that has
// at least five characters after it (D:\CAT\PROGRAM.EXE gives \CAT). A
// program in the root directory gives "\", as does any result of one
// character or none.
std::string program_directory(std::string_view program_path);

}  // namespace tarsel::app
