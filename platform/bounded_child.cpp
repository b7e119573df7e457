/*
 * Runs a program with its standard output on a pipe and gathers that output under a time limit and
 * a size limit. run_bounded() makes the pipe, spawn() starts the child, and collect() reads until
 * the output ends or a limit is met; a child stopped early is killed before it is waited for.
 */
#include "platform/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tarsel::platform {
namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const BoundedRun& run, int output_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in the child in this order. The pipe is copied to 1 before descriptor 3 is
  // filled, since the pipe's end may itself be number 3 and would be replaced.
  posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (run.descriptor_3 >= 0) posix_spawn_file_actions_adddup2(&actions, run.descriptor_3, 3);
  posix_spawn_file_actions_addchdir_np(&actions, run.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> copies = run.argv;
  std::vector<char*> argv;
  for (auto& s : copies) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Reads until the end of the output, the limit or the deadline.
void collect(int fd, const BoundedRun& run, BoundedOutput& out) {
  const auto deadline = Clock::now() + run.time_limit;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      out.timed_out = true;
      return;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    // With a limit of 100, 90 bytes held and 30 read, room is 10: ten are kept and cut is set.
    // Output that fills the limit exactly is not cut unless more follows.
    const std::size_t room = run.output_limit - out.output.size();
    out.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    if (static_cast<std::size_t>(n) > room) {
      out.cut = true;
      return;
    }
  }
}

}  // namespace

BoundedOutput run_bounded(const BoundedRun& run) {
  BoundedOutput out;
  int pipe_fds[2];
  if (run.argv.empty() || ::pipe2(pipe_fds, O_CLOEXEC) != 0) return out;
  const pid_t pid = spawn(run, pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (pid < 0) {
    ::close(pipe_fds[0]);
    return out;
  }
  // The parent's copy of the write end must be closed by now: while it is open, read() cannot
  // return 0 when the child's output ends.
  collect(pipe_fds[0], run, out);
  ::close(pipe_fds[0]);
  const bool stopped_early = out.cut || out.timed_out;
  // Has to come before waitpid, which would otherwise wait for a child that may still be running.
  if (stopped_early) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return out;
  // A child that was killed or ended by a signal leaves out.status at its initial value.
  if (!stopped_early && WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
}

}  // namespace tarsel::platform
