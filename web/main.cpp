// tarsel-web: the catalogue in a web browser, read-only. Opens the
// catalogue of the current directory (or --catalogue DIR), then serves
// until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/program_exit.h"
#include "web/web_options.h"
#include "web/web_server.h"

namespace {

// The end signals are taken by a thread of their own, which stops the
// server: nothing runs inside a signal handler.
sigset_t end_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarsel;
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::error_code ec;
  const auto parsed = web::parse_options(words, std::filesystem::current_path(ec));
  if (const auto* info = std::get_if<web::Informational>(&parsed)) {
    std::fputs(info->text.c_str(), stdout);
    return 0;
  }
  if (const auto* usage = std::get_if<web::UsageError>(&parsed)) {
    std::fputs(usage->text.c_str(), stderr);
    return 2;
  }
  const sigset_t signals = end_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    web::WebServer server(std::get<web::ServerOptions>(parsed), platform::process_environment());
    std::printf("tarsel-web: serving on port %d\n", server.port());
    std::fflush(stdout);
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&signals, &signal);
      server.stop();
    });
    const bool served = server.run();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
  } catch (const ProgramExit& e) {
    std::fprintf(stderr, "tarsel-web: %s\n", e.what());
    return 1;
  }
}
