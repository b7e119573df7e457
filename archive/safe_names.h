#pragma once
// What the archive operations let into a command line or a path.
//
// A library file name (CATNAME) comes from the catalogue disc; it is only
// used when it is a plain file name: no drive, no path separator, no "..",
// no character that the command processor gives a meaning of its own
// (| < > " and the wildcards * ?) and no control character.
//
// The two locations are typed by the user (or restored from DEFAULT.MEM);
// they go to the command processor as quoted arguments, so they may hold
// blanks and such characters, but never a double quote or a control
// character, which would end the quoting or the command.
#include <string>
#include <string_view>

namespace tarsel::archive {

bool is_plain_file_name(std::string_view name);
bool is_quotable_path(std::string_view path);
// The path between double quotes, as one argument of a command line.
std::string quoted(std::string_view path);

}  // namespace tarsel::archive
