#include "platform/terminal_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/program_exit.h"
#include "platform/terminal_capability.h"
#include "util/write_all.h"

namespace tarsel::platform {
namespace {

constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

// What the signal handlers need to give the terminal back. Signal handlers
// cannot reach an object, so these few values live here; they describe the
// one terminal this process owns.
volatile std::sig_atomic_t g_active = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_handed_back = 0;  // left by a stop, not yet taken again
volatile std::sig_atomic_t g_lent = 0;         // a child has the terminal: no raw mode for it
int g_out_fd = 1;
int g_in_fd = 0;
termios g_saved{};
termios g_raw{};

constexpr std::uint8_t kCtrlC = 3;

// The first SIGINT, SIGTERM or SIGHUP (0 before one came), and the pipe its
// handler writes a byte into, so that a wait for a key wakes up at once.
volatile std::sig_atomic_t g_end_signal = 0;
int g_wake_pipe[2] = {-1, -1};

// These end the program orderly, at its next wait for a key: the operation
// under way completes and everything is closed and put in place first.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
// These end it at once, with the terminal given back.
constexpr int kFatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void write_raw(const char* bytes, std::size_t n) {
  util::write_all(g_out_fd, std::string_view(bytes, n));
}

// Only async-signal-safe calls below.
void give_back_terminal() {
  if (!g_active) return;
  write_raw(kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(g_in_fd, TCSADRAIN, &g_saved);
  g_handed_back = 1;
}

void take_terminal() {
  tcsetattr(g_in_fd, TCSADRAIN, &g_raw);
  write_raw(kEnterSequence, sizeof kEnterSequence - 1);
  g_handed_back = 0;
}

void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  give_back_terminal();
  g_active = 0;
  std::signal(sig, SIG_DFL);
  errno = saved_errno;
  std::raise(sig);
}

void on_end_signal(int sig) {
  // A second one does not wait for the first to be served.
  if (g_end_signal != 0) on_fatal_signal(sig);
  const int saved_errno = errno;
  g_end_signal = sig;
  if (g_wake_pipe[1] >= 0) (void)!::write(g_wake_pipe[1], "!", 1);
  errno = saved_errno;
}

void on_stop_signal(int /*sig*/) {
  const int saved_errno = errno;
  const bool was_active = g_active;
  give_back_terminal();
  std::signal(SIGTSTP, SIG_DFL);
  // The signal is blocked while its handler runs; unblock it so that the
  // raise stops the process here (and not again in this handler on return).
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);
  // Running again. Usually SIGCONT's handler has taken the terminal back
  // already; but when the continue signal came before this handler ran, or
  // the process was not stopped at all (a process group that no shell
  // controls ignores the stop), nothing will, so take it here.
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  if (was_active && g_handed_back && !g_lent) take_terminal();
  if (was_active) g_continued = 1;
  errno = saved_errno;
}

void on_continue(int /*sig*/) {
  const int saved_errno = errno;
  if (g_active && !g_lent) {
    take_terminal();
    g_continued = 1;
  }
  errno = saved_errno;
}

void on_resize(int /*sig*/) { g_resized = 1; }

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked poll wakes up to redraw
  sigaction(sig, &sa, nullptr);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
  for (int sig : kEndSignals) install(sig, on_end_signal);
  for (int sig : kFatalSignals) install(sig, on_fatal_signal);
  install(SIGTSTP, on_stop_signal);
  install(SIGCONT, on_continue);
  install(SIGWINCH, on_resize);
  std::atexit([] { give_back_terminal(); });
}

termios raw_mode_of(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No ISIG: Ctrl+C and Ctrl+Z are keys of the application (PgDn, Ctrl+Left).
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::unique_ptr<LinuxTerminal> LinuxTerminal::open(const EnvLookup& env) {
  if (!isatty(0) || !isatty(1)) return nullptr;
  termios saved{};
  if (tcgetattr(0, &saved) != 0) return nullptr;
  std::unique_ptr<LinuxTerminal> t(new LinuxTerminal(0, 1, saved, detect_color_display(env), glyph_set_for(env)));
  t->enter();
  return t;
}

LinuxTerminal::LinuxTerminal(int in_fd, int out_fd, const termios& saved, bool color, GlyphSet glyphs)
    : in_fd_(in_fd), out_fd_(out_fd), saved_(saved), color_(color), renderer_(color, glyphs) {}

LinuxTerminal::~LinuxTerminal() { leave(); }

void LinuxTerminal::enter() {
  g_in_fd = in_fd_;
  g_out_fd = out_fd_;
  g_saved = saved_;
  g_raw = raw_mode_of(saved_);
  install_handlers();
  take_terminal();
  g_active = 1;
  active_ = true;
  renderer_.invalidate();
  check_size();
}

void LinuxTerminal::leave() {
  if (!active_) return;
  give_back_terminal();
  g_active = 0;
  active_ = false;
}

// The child runs on the program's screen, as it did on the original system:
// the terminal in its normal mode, the cursor shown where the program left
// it, and what the child writes over what the program showed.
void LinuxTerminal::suspend() {
  if (!active_ || lent_) return;
  tcsetattr(in_fd_, TCSADRAIN, &saved_);
  write_all("\x1b[0m\x1b[?7h\x1b[?25h\x1b[" + std::to_string(cursor_.row + 1) + ";" +
            std::to_string(cursor_.col + 1) + "H");
  lent_ = true;
  g_lent = 1;
}

void LinuxTerminal::resume() {
  if (!active_) {
    enter();
    repaint();
    return;
  }
  if (!lent_) return;
  lent_ = false;
  g_lent = 0;
  take_terminal();  // also enters the alternate screen again after a stop left it
  g_continued = 0;
  renderer_.invalidate();
  check_size();
  repaint();
}

void LinuxTerminal::hold_until_key() {
  if (!lent_) return;
  write_all(std::string(kHoldPrompt));
  tcsetattr(in_fd_, TCSADRAIN, &g_raw);
  discard_pending_input();
  read_key(-1);
}

void LinuxTerminal::write_all(const std::string& bytes) const {
  util::write_all(out_fd_, bytes);
}

void LinuxTerminal::check_size() {
  winsize ws{};
  const bool known = ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
  const bool small = known && (ws.ws_row < kRows || ws.ws_col < kCols);
  if (small) {
    std::string line = "Please enlarge the terminal to 80 x 25 (now " + std::to_string(ws.ws_col) + " x " +
                       std::to_string(ws.ws_row) + ")";
    std::string way_out = "Ctrl+C ends the program.";
    if (line.size() > ws.ws_col) line.resize(ws.ws_col);
    if (way_out.size() > ws.ws_col) way_out.resize(ws.ws_col);
    write_all("\x1b[0m\x1b[2J\x1b[1;1H" + line + (ws.ws_row > 1 ? "\x1b[2;1H" + way_out : std::string()));
    renderer_.invalidate();
  }
  if (too_small_ && !small) renderer_.invalidate();
  too_small_ = small;
}

void LinuxTerminal::repaint() {
  if (too_small_) return;
  write_all(renderer_.update(cells_, cursor_));
}

void LinuxTerminal::handle_signal_flags() {
  if (g_resized) {
    g_resized = 0;
    renderer_.invalidate();  // a resize can leave anything on the terminal
    check_size();
    repaint();
  }
  if (g_continued) {
    g_continued = 0;
    renderer_.invalidate();
    check_size();
    repaint();
  }
}

void LinuxTerminal::present(const Cells& cells, CursorState cursor) {
  cells_ = cells;
  cursor_ = cursor;
  if (!active_) return;
  handle_signal_flags();
  repaint();
}

int LinuxTerminal::end_signal() { return g_end_signal; }

void LinuxTerminal::end_by_end_signal() {
  const int sig = g_end_signal;
  if (sig == 0) return;
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
}

void LinuxTerminal::bell() { write_all("\a"); }

void LinuxTerminal::discard_pending_input() {
  while (read_key(0)) {
  }
}

std::optional<KeyStroke> LinuxTerminal::read_key(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    // An end signal ends the program here, where it waits for the user:
    // the entry point closes every file and gives the terminal back.
    if (g_end_signal != 0) throw ProgramExit(128 + g_end_signal, "");
    handle_signal_flags();
    if (auto key = decoder_.next()) {
      // While the terminal is too small to show the screen, keys would act
      // unseen; they are dropped until it is large enough again. Ctrl+C
      // there ends the program as the interrupt key does on a terminal.
      if (!too_small_) return key;
      if (key->ascii == kCtrlC) std::raise(SIGINT);
      continue;
    }
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // A key sequence in flight gets its pause, even from a caller that does not wait.
    if (decoder_.waiting()) wait = KeyDecoder::kEscapeTimeoutMs;
    pollfd pfd[2] = {{in_fd_, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int ready = ::poll(pfd, g_wake_pipe[0] >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (ready == 0) {
      if (decoder_.waiting()) {
        decoder_.flush();
        continue;
      }
      if (timeout_ms >= 0) return std::nullopt;
      continue;
    }
    if (g_end_signal != 0) continue;
    if (!(pfd[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[256];
    const ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) throw ProgramExit(1, "terminal closed");
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
}

}  // namespace tarsel::platform
