/*
 * Maps fatal codes to messages and runs the last steps of the program. The exception thrown at the
 * end carries the code out through the C++ callers once the modelled DOS call has returned.
 */
#include "runner/fatal_stop.h"

#include "platform/program_exit.h"
#include "runner/dos_text.h"
#include "runner/swap_engine.h"
#include "runner/vector_guard.h"

namespace tarsel::runner {

std::string_view fatal_message(int code) {
  switch (code) {
    case 1:
      return "Unable to read the memory file!";
    case 2:
      return "The memory file is missing!";
    case 7:
      return "Memory chain is invalid!";
    case 8:
      return "Unable to restore memory!";
    case 9:
      return "Unable to read EMS!";
    default:
      // An unlisted code still stops the program, with only the heading printed.
      return "";
  }
}

void fatal_stop(RunnerState& s, int code) {
  discard_medium(s);
  write_dos_text(s, "\r\nFATAL ERROR: ");
  write_dos_text(s, fatal_message(code));
  fatal_vector_step(s);
  machine::Regs r;
  // Code 7 gives AX = 4C07h; DOS gets just the low byte.
  r.ax = static_cast<std::uint16_t>(0x4C00 | (code & 0xFF));
  s.dos(r);
  // DOS does not come back from 4Ch.
  throw ProgramExit(code, "fatal error in the child command runner");
}

}  // namespace tarsel::runner
