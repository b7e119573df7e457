/*
 * Sends print bytes either straight to a file or into an unnamed spool file that a print command
 * reads as its standard input. The environment picks the route once, when the printer is built. In
 * the command route, writes only collect bytes, and the command starts when the job is ended, by a
 * direct call, by move assignment or by destruction. The spool descriptor marks an open job: -1
 * means there is none.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/program_search.h"
#include "util/write_all.h"

extern char** environ;

namespace tarsel::platform {
namespace {

Status write_all(int fd, std::string_view bytes) {
  // util::write_all gives a true value on failure, so the branches are not swapped.
  return util::write_all(fd, bytes) ? Status::NotReady("printer not ready") : Status::Ok();
}

}  // namespace

Printer Printer::from_environment(const EnvLookup& env) {
  // The first match wins: file, then command, then an lpr found on the path. A variable set to an
  // empty string counts as unset.
  Printer p;
  auto get = [&](const char* name) { return env ? env(name).value_or("") : std::string(); };
  if (auto tmp = get("TMPDIR"); !tmp.empty()) p.spool_dir_ = tmp;
  if (auto file = get("TARSEL_PRN_FILE"); !file.empty()) {
    p.kind_ = Kind::kFile;
    p.target_ = file;
  } else if (auto command = get("TARSEL_PRN_COMMAND"); !command.empty()) {
    p.kind_ = Kind::kCommand;
    p.target_ = command;
    p.via_shell_ = true;
  } else if (auto lpr = find_on_path("lpr", env ? env("PATH") : std::nullopt)) {
    p.kind_ = Kind::kCommand;
    p.target_ = lpr->string();
  }
  return p;
}

Printer::Printer(Printer&& other) noexcept
    : kind_(other.kind_),
      target_(std::move(other.target_)),
      via_shell_(other.via_shell_),
      spool_dir_(std::move(other.spool_dir_)),
      spool_fd_(std::exchange(other.spool_fd_, -1)) {
  // With no kind and a descriptor of -1, the source refuses writes and its destructor runs no
  // command.
  other.kind_ = Kind::kNone;
}

Printer& Printer::operator=(Printer&& other) noexcept {
  // The old job must end before the members are replaced, since it still needs its own target and
  // descriptor.
  if (this != &other) {
    (void)end_job();
    kind_ = std::exchange(other.kind_, Kind::kNone);
    target_ = std::move(other.target_);
    via_shell_ = other.via_shell_;
    spool_dir_ = std::move(other.spool_dir_);
    spool_fd_ = std::exchange(other.spool_fd_, -1);
  }
  return *this;
}

// Destruction blocks until the print command exits, and its result is lost.
Printer::~Printer() { (void)end_job(); }

Status Printer::write(std::string_view bytes) {
  switch (kind_) {
    case Kind::kNone:
      return Status::NotReady("printer not ready");
    case Kind::kFile: {
      // Opened anew for each write and appended to, so no job stays open and end_job has nothing
      // to do.
      const int fd = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) return Status::NotReady("printer not ready");
      Status s = write_all(fd, bytes);
      if (::close(fd) != 0 && s.ok()) s = Status::NotReady("printer not ready");
      return s;
    }
    case Kind::kCommand:
      return spool(bytes);
  }
  return Status::NotReady("printer not ready");
}

Status Printer::spool(std::string_view bytes) {
  if (spool_fd_ < 0) {
    // A file without a name: nothing appears in the shared directory that
    // would tell another user when a print command is about to start.
    spool_fd_ = ::open(spool_dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool_fd_ < 0) {
      // A file system without unnamed files: a name that cannot be guessed,
      // gone again at once (the open descriptor keeps the job alive).
      std::string pattern = spool_dir_ + "/tarsel-prn-XXXXXX";
      spool_fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (spool_fd_ < 0) return Status::NotReady("printer not ready");
      ::unlink(pattern.c_str());
    }
  }
  Status s = write_all(spool_fd_, bytes);
  // A failed write drops the whole job, earlier bytes included; the next write starts a new one.
  if (!s.ok()) discard_spool();
  return s;
}

Status Printer::end_job() {
  if (spool_fd_ < 0) return Status::Ok();
  Status s = run_command();
  discard_spool();
  return s;
}

Status Printer::run_command() {
  // The child shares this descriptor's offset, which stands at the end after the writes; without
  // the rewind it would read nothing.
  if (::lseek(spool_fd_, 0, SEEK_SET) != 0) return Status::NotReady("printer not ready");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on descriptor 0 survives the exec, while the close-on-exec original does not.
  posix_spawn_file_actions_adddup2(&actions, spool_fd_, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::string sh = "/bin/sh", dash_c = "-c";
  if (via_shell_) {
    argv = {sh.data(), dash_c.data(), target_.data(), nullptr};
  } else {
    argv = {target_.data(), nullptr};
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return Status::NotReady("printer not ready");
  int status = 0;
  // A signal can interrupt the wait, so only other errors end it.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return Status::NotReady("printer not ready");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Status::NotReady("printer not ready");
  return Status::Ok();
}

void Printer::discard_spool() {
  if (spool_fd_ >= 0) ::close(spool_fd_);
  spool_fd_ = -1;
}

std::string Printer::not_ready_text() const {
  if (available()) return "printer not ready";
  return "printer not ready: no printer is set up (install lpr, or set TARSEL_PRN_FILE to a file or "
         "TARSEL_PRN_COMMAND to a print command)";
}

}  // namespace tarsel::platform
