/*
 * Judges a terminal by its environment values and, for colour, by what a tput child process
 * reports. The environment is tested first with no count, so the child is started only when TERM
 * and NO_COLOR still allow colour.
 */
#include "platform/terminal_capability.h"

#include <cstdio>

namespace tarsel::platform {

bool color_display_for(const std::optional<std::string>& term, const std::optional<std::string>& no_color,
                       std::optional<int> terminfo_colours) {
  if (no_color && !no_color->empty()) return false;
  if (!term || term->empty() || *term == "dumb") return false;
  // An unknown count leaves colour on; a known one below 8 turns it off, including the -1 tput
  // prints for a terminal without colours.
  if (terminfo_colours && *terminfo_colours < 8) return false;
  return true;
}

std::optional<int> terminfo_colours() {
  // A fixed command line: nothing from outside reaches the shell.
  FILE* pipe = popen("tput colors 2>/dev/null", "r");
  if (!pipe) return std::nullopt;
  int colours = 0;
  const int read = std::fscanf(pipe, "%d", &colours);
  const int status = pclose(pipe);
  // The pipe is closed before this test, so the child is reaped even when no number could be read.
  if (read != 1 || status != 0) return std::nullopt;
  return colours;
}

bool detect_color_display(const EnvLookup& env) {
  const std::optional<std::string> term = env("TERM");
  const std::optional<std::string> no_color = env("NO_COLOR");
  if (!color_display_for(term, no_color, std::nullopt)) return false;
  return color_display_for(term, no_color, terminfo_colours());
}

std::optional<std::string> unusable_terminal(const std::optional<std::string>& term) {
  if (term && !term->empty() && *term != "dumb") return std::nullopt;
  const std::string named = term && !term->empty() ? "TERM=" + *term : std::string("no TERM");
  return "the terminal (" + named +
         ") cannot place the cursor; start Tarsel in a terminal that can, such as xterm or the Linux console";
}

}  // namespace tarsel::platform
