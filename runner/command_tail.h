#pragma once
// The command tail handed to the command processor, in the layout DOS
// keeps at offset 80h of a PSP: a count byte, the text, a carriage return.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::runner {

inline constexpr std::size_t kMaxTailCommand = 123;

// "/c " and the command up to its first NUL or carriage return, line feeds
// left out, at most 123 command characters; an empty command (or one that
// starts with a carriage return or line feed) gives an empty tail.
std::string command_tail_text(std::string_view command);

// Count byte, text, carriage return: 128 bytes.
std::array<std::uint8_t, 128> command_tail_bytes(std::string_view command);

}  // namespace tarsel::runner
