#pragma once
// Runs command lines: each stage of a pipe in turn (the output of one kept
// in a temporary file and read by the next, as the DOS command processor
// does), with the redirections and the devices NUL and PRN, built-in
// commands in-process and other programs as host processes. Every program
// it runs is reported to the parent through the report file.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/command/shell_state.h"

namespace tarsel::command {

class CommandProcessor {
 public:
  explicit CommandProcessor(ShellState state) : state_(std::move(state)) {}

  // Runs one line with the given standard streams.
  void run_line(std::string_view line, std::FILE* in, std::FILE* out, std::FILE* err);
  // Prompts ("C:\DIR>") and runs lines read from `in` until exit or its end.
  void interactive(std::FILE* in, std::FILE* out, std::FILE* err);
  std::string prompt() const;

  ShellState& state() { return state_; }

 private:
  int run_stage(const std::vector<std::string>& words, std::FILE* in, std::FILE* out, std::FILE* err);

  ShellState state_;
};

}  // namespace tarsel::command
