/*
 * Finds the host path the program was started by, and takes the program's drive and directory from
 * its DOS form. The path from started_program goes through program_arguments, whose first element
 * is the string that program_drive and program_directory cut up. The installed test works on a
 * host path instead, and no state is kept between calls.
 */
#include "app/program_path.h"

#include <unistd.h>

namespace tarsel::app {
namespace {

namespace fs = std::filesystem;

// The regular-file test is needed because directories can pass the X_OK test too. Errors count as
// no match, so the search moves on.
bool is_executable_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

fs::path absolute_against(const fs::path& p, const fs::path& cwd) {
  return (p.is_absolute() ? p : cwd / p).lexically_normal();
}

// Tries the entries in order, including the last one, which has no colon after it. An empty entry
// means the current directory: in "/bin::/usr/bin" the second candidate lies in `cwd`.
std::optional<fs::path> search_path(std::string_view name, const std::string& path_env, const fs::path& cwd) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path_env.find(':', start);
    const std::string dir =
        path_env.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const fs::path candidate = absolute_against(fs::path(dir.empty() ? "." : dir) / std::string(name), cwd);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string::npos) return std::nullopt;
    start = colon + 1;
  }
}

// The minimum number of characters after the backslash that ends the
// program directory: the program file's name is at least this long.
constexpr std::size_t kMinProgramName = 5;

}  // namespace

fs::path started_program(std::string_view argv0, const std::optional<std::string>& path_env,
                         const fs::path& host_cwd) {
  // A name with a slash is a path already and skips the search. A name not found falls through and
  // is taken relative to `host_cwd`.
  if (argv0.find('/') == std::string_view::npos && !argv0.empty()) {
    if (path_env)
      if (auto found = search_path(argv0, *path_env, host_cwd)) return *found;
  }
  if (argv0.empty()) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return self;
  }
  return absolute_against(fs::path(std::string(argv0)), host_cwd);
}

std::vector<std::string> program_arguments(const platform::Drives& drives, const fs::path& program,
                                           const std::vector<std::string>& words) {
  std::vector<std::string> arguments;
  arguments.push_back(drives.to_dos(program).value_or(program.string()));
  arguments.insert(arguments.end(), words.begin(), words.end());
  return arguments;
}

bool runs_installed(const fs::path& program_file) {
  std::error_code ec;
  // The place is relative to the program's own directory, so an installed tree can be moved as a
  // whole.
  const fs::path stand_in = program_file.parent_path() / TARSEL_LIBEXEC_FROM_BIN / "tarsel-command";
  return fs::is_regular_file(stand_in, ec);
}

std::string program_drive(std::string_view program_path) { return std::string(program_path.substr(0, 2)); }

std::string program_directory(std::string_view program_path) {
  const std::string_view path = program_path.size() > 2 ? program_path.substr(2) : std::string_view();
  std::string dir;
  // The length test keeps the unsigned subtraction below from wrapping round.
  if (path.size() > kMinProgramName) {
    // The search starts at the last position with five characters after it. For \CAT\PROGRAM.EXE,
    // 16 characters, that is index 10, and the backslash found at 4 gives \CAT.
    const std::size_t cut = path.rfind('\\', path.size() - kMinProgramName - 1);
    if (cut != std::string_view::npos) dir = std::string(path.substr(0, cut));
  }
  // For D:\PROGRAM.EXE the cut is at 0 and leaves nothing, so the root is given as "\".
  return dir.size() <= 1 ? std::string("\\") : dir;
}

}  // namespace tarsel::app
