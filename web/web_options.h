#pragma once
// tarsel-web's command line:
//   tarsel-web [--catalogue DIR] [--archives DIR] [--listen ADDR:PORT] [--threads N]
// --listen takes a host name or address and a port ("127.0.0.1:8080",
// "[::1]:8080", "0.0.0.0:80"); loopback 127.0.0.1:8080 unless given.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "web/web_server.h"

namespace tarsel::web {

struct Informational {
  std::string text;  // --help or --version: printed, exit 0
};
struct UsageError {
  std::string text;  // exit 2
};

std::variant<ServerOptions, Informational, UsageError> parse_options(const std::vector<std::string>& words,
                                                                     const std::filesystem::path& cwd);

inline constexpr std::string_view kUsage =
    "usage: tarsel-web [--catalogue DIR] [--archives DIR] [--listen ADDR:PORT] [--threads N]\n"
    "Serves the catalogue in DIR (default: the current directory) read-only over HTTP,\n"
    "on 127.0.0.1:8080 unless --listen names another address. See tarsel-web(1).\n";

}  // namespace tarsel::web
