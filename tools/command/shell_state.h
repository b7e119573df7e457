#pragma once
// What the command processor keeps between command lines: the drives with
// their current directories, the printer, and whether exit was asked for.
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/printer.h"

namespace tarsel::command {

struct ShellState {
  platform::Drives drives;
  platform::Printer printer;
  std::vector<std::string> environment;  // for the programs it starts
  std::string host_path;                 // the host's PATH, to find programs
  std::string report_path;               // where inner exit codes are reported
  bool exit_requested = false;
  int last_exit_code = 0;
  // The DOS form of the current drive and directory the processor was
  // started in, whose host directory is its own working directory.
  std::string starting_place{};
};

}  // namespace tarsel::command
