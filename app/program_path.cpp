#include "app/program_path.h"

#include <unistd.h>

#include "platform/program_search.h"

namespace tarsel::app {
namespace {

namespace fs = std::filesystem;

fs::path absolute_against(const fs::path& p, const fs::path& cwd) {
  return (p.is_absolute() ? p : cwd / p).lexically_normal();
}

// The minimum number of characters after the backslash that ends the
// program directory: the program file's name is at least this long.
constexpr std::size_t kMinProgramName = 5;

}  // namespace

fs::path started_program(std::string_view argv0, const std::optional<std::string>& path_env,
                         const fs::path& host_cwd) {
  const bool bare_name = argv0.find('/') == std::string_view::npos;
  if (bare_name && !argv0.empty())
    if (auto found = platform::find_on_path(argv0, path_env)) return *found;
  // Started by a bare name that no absolute directory of PATH holds (found
  // through an empty or relative entry), or with no name at all: the
  // program file itself, never a file of that name in the current directory.
  if (bare_name) {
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
