#include "tools/command/external_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarsel::command {

namespace fs = std::filesystem;

namespace {

bool executable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<fs::path> on_host_path(const std::string& path_list, const std::string& name) {
  std::size_t start = 0;
  while (start <= path_list.size()) {
    auto end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    const auto dir = path_list.substr(start, end - start);
    if (!dir.empty() && executable(fs::path(dir) / name)) return fs::path(dir) / name;
    start = end + 1;
  }
  return std::nullopt;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  return out;
}

std::string base_name(std::string_view word) {
  const auto cut = word.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? word : word.substr(cut + 1));
}

bool names_directory_part(std::string_view word) {
  return word.find_first_of("\\/:") != std::string_view::npos;
}

}  // namespace

std::optional<fs::path> find_program(const ShellState& state, std::string_view word) {
  for (const char* ext : {"", ".COM", ".EXE"}) {
    auto host = state.drives.resolve_existing(std::string(word) + ext);
    if (host && executable(*host)) return host;
  }
  const auto base = lower(base_name(word));
  if (!names_directory_part(word)) {
    if (auto found = on_host_path(state.host_path, base)) return found;
  }
  if (base == "unzip" || base == "unzip.exe") return on_host_path(state.host_path, "unzip");
  return std::nullopt;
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(in), 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  if (auto cwd = state.drives.resolve_existing("."))
    posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace tarsel::command
