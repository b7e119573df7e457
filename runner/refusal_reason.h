#pragma once
// Why KAVIMOCL did not run a command, in words a user can act on, from its
// result code (0 is a command that ran; every other code is a refusal).
#include <string>

namespace tarsel::runner {

// "the command processor was not found (COMSPEC)" for 6, "not enough
// memory for the command processor" for 19, ...; a DOS error code of the
// load that has no text of its own is named by its number.
std::string refusal_reason(int result_code);

}  // namespace tarsel::runner
