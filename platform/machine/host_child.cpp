/*
 * Turns a request into a posix_spawn call, waits for that process and folds its end into one
 * result. The argument and environment strings are copied into locals that back the pointer arrays
 * during the spawn. The signal guard is taken before the spawn and undone on return, after the
 * wait.
 */
#include "platform/machine/host_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/child_report.h"

namespace tarsel::machine {

namespace {

// The pointers reach into `strings`, which must outlive them unchanged; the closing null is the
// end mark argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Ignores the keyboard signals in the parent while it lives.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

}  // namespace

HostChildResult run_host_child(const HostChildRequest& request) {
  HostChildResult result;
  std::vector<std::string> argv_strings{request.program};
  argv_strings.insert(argv_strings.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> env_strings = request.environment;
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  // Ignored signals stay ignored across exec, so without this the child would inherit the guard's
  // SIG_IGN.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.directory_fd >= 0)
    posix_spawn_file_actions_addfchdir_np(&actions, request.directory_fd);
  else if (!request.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  // The duplicate carries no close-on-exec flag, so it reaches the program even if report_fd
  // itself is closed at exec.
  if (request.report_fd >= 0) posix_spawn_file_actions_adddup2(&actions, request.report_fd, kChildReportFd);

  KeyboardSignalsIgnored guard;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.spawn_error = rc;
    return result;
  }
  int status = 0;
  // A signal handler in the parent can cut the wait short, which is retried; any other error gives
  // exit code 0xFF.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.exit_code = 0xFF;
      return result;
    }
  }
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status) & 0xFF;
  else if (WIFSIGNALED(status)) {
    // SIGINT is 2, so it gives 130. A child that catches it and exits normally does not count as
    // interrupted.
    result.exit_code = (128 + WTERMSIG(status)) & 0xFF;
    result.interrupted = WTERMSIG(status) == SIGINT;
  }
  return result;
}

}  // namespace tarsel::machine
