/*
 * Reads the command words from left to right into ServerOptions, or stops at the first help,
 * version or error case. An option takes the next word as its value, and a repeated one overwrites
 * the earlier value.
 */
#include "web/web_options.h"

#include <charconv>

namespace tarsel::web {
namespace {

// The number must fill the whole text: "", "80x", "+80" and "-1" give nothing. 0 passes, as
// --listen uses it to let the system choose a port.
std::optional<int> port_number(std::string_view text) {
  int port = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) return std::nullopt;
  return port;
}

bool take_listen(std::string_view text, ServerOptions& options) {
  // Splitting at the last colon lets an IPv6 host keep its own: "[::1]:8080" gives "::1" and 8080.
  // The options are written once both parts have passed.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return false;
    host = host.substr(1, host.size() - 2);
  }
  const auto port = port_number(text.substr(colon + 1));
  if (!port || host.empty()) return false;
  options.host = std::string(host);
  options.port = *port;
  return true;
}

}  // namespace

std::variant<ServerOptions, Informational, UsageError> parse_options(const std::vector<std::string>& words,
                                                                     const std::filesystem::path& cwd) {
  ServerOptions options;
  options.catalogue_dir = cwd;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--help") return Informational{std::string(kUsage)};
    if (word == "--version") return Informational{"tarsel-web " TARSEL_VERSION "\n"};
    const bool takes_value =
        word == "--catalogue" || word == "--archives" || word == "--listen" || word == "--threads";
    if (!takes_value) return UsageError{"tarsel-web: unknown option " + word + "\n" + std::string(kUsage)};
    if (i + 1 == words.size()) return UsageError{"tarsel-web: " + word + " needs a value\n"};
    const std::string& value = words[++i];
    if (word == "--catalogue") {
      // Joining with an absolute path drops cwd, so relative and absolute values both work.
      options.catalogue_dir = cwd / value;
    } else if (word == "--archives") {
      options.archives_dir = cwd / value;
    } else if (word == "--listen") {
      if (!take_listen(value, options)) return UsageError{"tarsel-web: --listen needs ADDR:PORT\n"};
    } else {
      const auto n = port_number(value);
      if (!n || *n < 1 || *n > 256) return UsageError{"tarsel-web: --threads needs a number from 1 to 256\n"};
      options.threads = static_cast<unsigned>(*n);
    }
  }
  return options;
}

}  // namespace tarsel::web
