#include "tests/support/tmux_pane.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <thread>

namespace tarsel::testing {

namespace {

std::string run(const std::string& command) { return command_output(command); }

std::string unique_socket() {
  static std::atomic<int> count{0};
  return "tarsel-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

template <typename Done>
bool wait_until(int timeout_ms, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

// The state letter and session id of a process, from /proc/<pid>/stat; the
// command name in parentheses may hold blanks, so fields are counted after
// its closing parenthesis.
struct ProcessState {
  char state = '?';
  long session = -1;
};

ProcessState process_state(const std::filesystem::path& stat_file) {
  // Plain read(2): the process may end while its file is read.
  std::string text;
  const int fd = ::open(stat_file.c_str(), O_RDONLY);
  if (fd < 0) return {};
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n > 0) text.assign(buf, static_cast<std::size_t>(n));
  const auto paren = text.rfind(')');
  if (paren == std::string::npos) return {};
  std::istringstream fields(text.substr(paren + 1));
  ProcessState ps;
  long parent = 0, group = 0;
  fields >> ps.state >> parent >> group >> ps.session;
  return ps;
}

// True when every process of the session is asleep (blocked in a read, a
// wait or a sleep) or stopped, none running or runnable.
bool session_asleep(long session) {
  std::error_code ec;
  // Processes come and go while /proc is listed: errors end the listing
  // rather than throw.
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const ProcessState ps = process_state(it->path() / "stat");
    if (ps.session == session && std::string_view("SZTt").find(ps.state) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

bool tmux_available() { return !run("command -v tmux").empty(); }

std::string shell_quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TmuxPane::TmuxPane(const std::filesystem::path& dir, const std::string& command, int cols, int rows)
    : socket_(unique_socket()) {
  // A UTF-8 locale unless the test's environment names one (or the command
  // sets its own): the program draws its frames with the code page's glyphs.
  const std::string script = "cd " + shell_quoted(dir.string()) +
                             " && { [ -n \"${LC_ALL}${LC_CTYPE}${LANG}\" ] || export LANG=C.UTF-8; } && " +
                             command + "; echo PANE-DONE; sleep 600";
  tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s e2e " +
       shell_quoted(script));
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& args) const {
  return run("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
}

std::string TmuxPane::pane() const { return tmux("capture-pane -p -t e2e"); }

std::string TmuxPane::row(int wanted) const {
  std::istringstream lines(pane());
  std::string line;
  for (int r = 0; std::getline(lines, line); ++r)
    if (r == wanted) return line;
  return {};
}

std::string TmuxPane::format(const std::string& fmt) const {
  std::string out = tmux("display-message -p -t e2e " + shell_quoted(fmt));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void TmuxPane::record_output(const std::filesystem::path& file) const {
  tmux("pipe-pane -o -t e2e " + shell_quoted("cat >> " + shell_quoted(file.string())));
}

void TmuxPane::resize(int cols, int rows) const {
  tmux("resize-window -t e2e -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void TmuxPane::keys(const std::string& names) const {
  settle();
  tmux("send-keys -t e2e " + names);
}

void TmuxPane::literal(const std::string& text) const {
  settle();
  tmux("send-keys -t e2e -l " + shell_quoted(text));
}

// A program that discards typeahead before it waits for a key would lose a
// key sent while it is still drawing; so a key goes only once the pane has
// stopped changing and every process on it sleeps. Gives up after five
// seconds (the key is then sent anyway and the test's own wait decides).
void TmuxPane::settle() const {
  const std::string pid = format("#{pane_pid}");
  const long session = pid.empty() ? -1 : std::stol(pid);
  std::string before = pane();
  wait_until(5000, [&] {
    const std::string now = pane();
    const bool steady = now == before && (session < 0 || session_asleep(session));
    before = now;
    return steady;
  });
}

bool TmuxPane::shows(const std::string& text, int timeout_ms) const {
  return wait_until(timeout_ms, [&] { return pane().find(text) != std::string::npos; });
}

bool TmuxPane::row_reads(int wanted, const std::string& text, int timeout_ms) const {
  return wait_until(timeout_ms, [&] {
    std::string line = row(wanted);
    line.erase(line.find_last_not_of(' ') + 1);
    return line == text;
  });
}

bool TmuxPane::lacks(const std::string& text, int timeout_ms) const {
  return wait_until(timeout_ms, [&] { return pane().find(text) == std::string::npos; });
}

}  // namespace tarsel::testing
