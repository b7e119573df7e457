/*
 * Builds the tail as text first and packs that text into bytes afterwards, so both forms share the
 * same cut.
 */
#include "runner/command_tail.h"

namespace tarsel::runner {

std::string command_tail_text(std::string_view command) {
  if (command.empty() || command[0] == '\r' || command[0] == '\n') return "";
  std::string text = "/c ";
  std::size_t taken = 0;
  for (const char c : command) {
    if (c == '\0' || c == '\r' || taken == kMaxTailCommand) break;
    if (c == '\n') continue;
    text += c;
    ++taken;
  }
  return text;
}

std::array<std::uint8_t, 128> command_tail_bytes(std::string_view command) {
  std::array<std::uint8_t, 128> out{};
  const auto text = command_tail_text(command);
  out[0] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i + 1] = static_cast<std::uint8_t>(text[i]);
  // The longest text is 3 + 123 = 126 bytes, which puts the carriage return at index 127, the last
  // one.
  out[text.size() + 1] = '\r';
  return out;
}

}  // namespace tarsel::runner
