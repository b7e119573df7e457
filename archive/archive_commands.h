#pragma once
// The command lines the archive operations hand to the command processor.
// The program and archive and target paths are quoted words, so a path
// with blanks stays one word and cannot add a command of its own.
#include <string>
#include <string_view>

namespace tarsel::archive {

// Kilobytes asked for the child when unpacking and copying.
inline constexpr int kChildKilobytes = 256;

// ""\CAT\unzip" "A:\GAMES1.ZIP" -o >nul": the unpacking program in the
// program directory, messages to the null device; it extracts into the
// current directory, overwriting without asking. When that would be longer
// than the command processor takes, the program is named relative to the
// work directory: ""..\unzip" ...".
std::string unzip_command(std::string_view exedir, std::string_view zipfile);
// "copy "D:\LIB1\GAMES1.ZIP" "A:\GAMES1.ZIP"": the messages stay on screen.
std::string copy_command(std::string_view source, std::string_view target);

}  // namespace tarsel::archive
