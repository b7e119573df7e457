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
#include "services/screen/console.h"
#include "services/tables/database.h"

namespace tarsel {

struct Context {
  platform::EnvLookup env;
  platform::Drives drives;
  platform::Printer printer;
  std::unique_ptr<platform::Terminal> terminal;
  // Work areas, memory values and switches; files through `drives`.
  tables::Database db{drives};
  // The screen, keyboard and output switches; attach() it to `terminal`
  // (and the printer) once the terminal is made.
  screen::Console console;
  // Members added by the layers as they arrive: the runner's machine.
};

}  // namespace tarsel
