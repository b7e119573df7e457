/*
 * Stands a pipe in for a child's terminal streams and copies what arrives through put_text. The
 * object must exist before the child starts, since child_out and child_err hand out the pipe made
 * here; relay follows the start.
 */
#include "tools/command/terminal_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "tools/command/terminal_text.h"

namespace tarsel::command {

TerminalRelay::TerminalRelay(std::FILE* out, std::FILE* err) : out_(out), err_(err) {
  const bool out_tty = ::isatty(fileno(out)) == 1;
  const bool err_tty = ::isatty(fileno(err)) == 1;
  if ((!out_tty && !err_tty) || ::pipe2(pipe_, O_CLOEXEC) != 0) return;
  out_is_terminal_ = out_tty;
  err_is_terminal_ = err_tty;
}

TerminalRelay::~TerminalRelay() {
  for (int& fd : pipe_)
    if (fd >= 0) ::close(fd);
}

void TerminalRelay::relay() {
  if (pipe_[0] < 0) return;
  ::close(pipe_[1]);
  // With a writing end still open here, the reads below would never meet the end of the pipe. The
  // -1 keeps the destructor from closing that number again.
  pipe_[1] = -1;
  std::FILE* to = out_is_terminal_ ? out_ : err_;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put_text(to, std::string_view(buffer, static_cast<std::size_t>(n)));
    std::fflush(to);
  }
}

}  // namespace tarsel::command
