#pragma once
// DBUTILTY: the program's entry procedure. Runs the start-up sequence and
// then the main menu until the user leaves; the program then ends with
// ProgramExit (code 0), which the entry point turns into the process exit
// after closing every table and file.
#include <string>
#include <vector>

#include "services/context.h"

namespace tarsel::app {

// `arguments`: [0] the program's full path in DOS form, then the
// command-line words (the first is the display option).
[[noreturn]] void DBUTILTY(Context& ctx, const std::vector<std::string>& arguments);

}  // namespace tarsel::app
