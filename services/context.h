#pragma once
// The run's shared state in one object, passed by reference to every
// operation: the platform (drives, printer, terminal), the table services
// (work areas, memory values, switches) and the screen services (cells,
// colours, keyboard, output switches). A test makes a fresh one with a
// headless terminal and a drive map of its own.
#include <memory>

#include "platform/drives.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "services/end_notes.h"
#include "services/screen/console.h"
#include "services/tables/database.h"
#include "services/tables/plain_files.h"

namespace tarsel {

namespace machine {
class Machine;
}

struct Context {
  // Made and destroyed where the machine model is complete (context.cpp),
  // so that this header need not carry it.
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  platform::EnvLookup env;
  platform::Drives drives;
  platform::Printer printer;
  std::unique_ptr<platform::Terminal> terminal;
  // Work areas, memory values and switches; files through `drives`.
  tables::Database db{drives};
  // Plain file services (exists, delete, create/close with the last error,
  // copy, directory listing), shared so that "the last error" is the run's.
  tables::PlainFiles files{drives, printer};
  // The screen, keyboard and output switches; attach() it to `terminal`
  // (and the printer) once the terminal is made.
  screen::Console console;
  // The real-mode PC model on which the child command runner works; made
  // by the runner on its first call (a test may put its own in first).
  std::unique_ptr<machine::Machine> machine;
  // Where the program keeps its files (indexes, saved answers, the work
  // directory, reports). The entry point sets `installed` when the program
  // runs from its installed place; the start-up sets `per_user` when it
  // keeps them in the per-user directory rather than the program's own.
  struct ProgramHome {
    bool installed = false;
    bool per_user = false;
  } home;
  // Lines for standard error at the end of the run (files written, commands
  // refused), printed once the terminal is given back.
  EndNotes end_notes;
};

}  // namespace tarsel
