#include "tests/support/tmux_pane.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace tarsel::testing {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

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

}  // namespace

bool tmux_available() { return !run("command -v tmux").empty(); }

std::string shell_quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TmuxPane::TmuxPane(const std::filesystem::path& dir, const std::string& command, int cols, int rows)
    : socket_(unique_socket()) {
  const std::string script =
      "cd " + shell_quoted(dir.string()) + " && " + command + "; echo PANE-DONE; sleep 600";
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

void TmuxPane::resize(int cols, int rows) const {
  tmux("resize-window -t e2e -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void TmuxPane::keys(const std::string& names) const { tmux("send-keys -t e2e " + names); }

bool TmuxPane::shows(const std::string& text, int timeout_ms) const {
  return wait_until(timeout_ms, [&] { return pane().find(text) != std::string::npos; });
}

bool TmuxPane::lacks(const std::string& text, int timeout_ms) const {
  return wait_until(timeout_ms, [&] { return pane().find(text) == std::string::npos; });
}

}  // namespace tarsel::testing
