#pragma once
// tarsel-web's server: the catalogue's pages and JSON API over HTTP,
// read-only, through a thread pool of the HTTP library, each thread's
// requests on a catalogue session of their own.
//
// Every answer carries a Content-Security-Policy that allows no script at
// all and styles only from /style.css, and nosniff; a request is bounded
// in its line and headers (8 KB each, the library's limits), its body
// (none is taken), and its reading and writing time; a bad request gets
// 400 and an unknown page 404, each with a short text.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/drives.h"
#include "web/archive_contents.h"

namespace tarsel::web {

struct ServerOptions {
  std::filesystem::path catalogue_dir;
  std::optional<std::filesystem::path> archives_dir;
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  // Connections served at once: each holds a thread (and a catalogue
  // session) while it is kept alive, and a browser opens several.
  unsigned threads = 64;
  int io_timeout_seconds = 5;
  ArchiveLimits archive_limits;
};

class WebServer {
 public:
  // Opens the catalogue (building its indexes when they need it) and
  // binds the address; throws ProgramExit naming what failed.
  WebServer(const ServerOptions& options, const platform::EnvLookup& env);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  int port() const;
  // Serves until stop(); false when the server could not run.
  bool run();
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarsel::web
