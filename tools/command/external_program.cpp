#include "tools/command/external_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_unzip.h"
#include "platform/program_search.h"
#include "tools/command/terminal_relay.h"
#include "tools/command/unpack_watch.h"
#include "util/ascii.h"

namespace tarsel::command {

namespace fs = std::filesystem;

namespace {

bool names_directory_part(std::string_view word) {
  return word.find_first_of("\\/:") != std::string_view::npos;
}

// The environment the programs started from here receive.
platform::EnvLookup environment_of(const ShellState& state) {
  return [&state](const std::string& name) -> std::optional<std::string> {
    const std::string prefix = name + "=";
    for (const auto& entry : state.environment)
      if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    if (name == "PATH") return state.host_path;
    return std::nullopt;
  };
}

bool is_host_unzip(const ShellState& state, const fs::path& program) {
  return program == platform::find_host_unzip(environment_of(state));
}

// While the host's unpacking program runs, no file it writes may grow past
// the unpacking limit: an archive whose listing understates its files is
// cut one byte past it (the program is stopped), which tarsel then finds
// too large, instead of filling the disk.
class UnpackedFileBound {
 public:
  UnpackedFileBound(const ShellState& state, const fs::path& program) {
    if (!is_host_unzip(state, program) || ::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    rlimit bound = old_;
    bound.rlim_cur = std::min<rlim_t>(old_.rlim_cur, platform::unpack_limit(environment_of(state)) + 1);
    set_ = ::setrlimit(RLIMIT_FSIZE, &bound) == 0;
  }
  ~UnpackedFileBound() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }
  UnpackedFileBound(const UnpackedFileBound&) = delete;
  UnpackedFileBound& operator=(const UnpackedFileBound&) = delete;

 private:
  rlimit old_{};
  bool set_ = false;
};

}  // namespace

std::string current_place(const platform::Drives& drives) {
  return std::string(1, static_cast<char>('A' + drives.current_drive())) + ":\\" + drives.current_directory();
}

std::optional<fs::path> find_program(const ShellState& state, std::string_view word) {
  // Programs of the drives (a catalogue disc, the program directory, the
  // work directory) are never run: the unpacking program is always the
  // host's, and any other name is looked for on the host's PATH only.
  if (platform::names_unzip(word)) return platform::find_host_unzip(environment_of(state));
  if (names_directory_part(word)) return std::nullopt;
  return platform::find_on_path(util::lower_ascii(word), state.host_path);
}

std::string host_argument(const platform::Drives& drives, const std::string& arg) {
  if (arg.empty() || arg[0] == '-' || !names_directory_part(arg)) return arg;
  if (arg[0] == '/') {
    // A switch, or a host path. One typed in another case than the host's
    // ("/HOME/ME/ARCHIVES\GAMES1.ZIP") is found through the drives; a
    // switch holds no second separator and stays as written.
    if (arg.find_first_of("\\/", 1) != std::string::npos)
      if (auto host = drives.resolve_existing(arg)) return host->string();
    return arg;
  }
  if (auto host = drives.resolve_existing(arg)) return host->string();
  if (auto host = drives.resolve_for_create(arg)) return host->string();
  return arg;
}

int run_program(const ShellState& state, const fs::path& program, const std::vector<std::string>& args,
                std::FILE* in, std::FILE* out, std::FILE* err) {
  std::fflush(out);
  std::fflush(err);
  std::vector<std::string> argv_strings{program.string()};
  for (const auto& a : args) argv_strings.push_back(host_argument(state.drives, a));
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = state.environment;
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  TerminalRelay relay(out, err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(in), 0);
  posix_spawn_file_actions_adddup2(&actions, relay.child_out(), 1);
  posix_spawn_file_actions_adddup2(&actions, relay.child_err(), 2);
  // Started where the processor itself was started, a program inherits its
  // working directory, the one the runner entered through the directory
  // it checked: never looked up by a path another user might have swapped.
  // Only after a cd is the directory named by its path.
  if (current_place(state.drives) != state.starting_place)
    if (auto cwd = state.drives.resolve_existing("."))
      posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());
  pid_t pid = 0;
  const UnpackedFileBound bound(state, program);
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  std::optional<UnpackWatch> watch;
  if (is_host_unzip(state, program)) {
    const auto cwd = state.drives.resolve_existing(".");
    const bool inherited = current_place(state.drives) == state.starting_place;
    const int dir_fd = inherited || !cwd ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                         : ::open(cwd->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd >= 0) watch.emplace(pid, dir_fd, platform::unpack_bounds(environment_of(state)));
  }
  relay.relay();
  // Ended, but not reaped before the watch is over.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  if (watch) watch->stop();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace tarsel::command
