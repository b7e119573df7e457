#pragma once
// What a program started by the command processor writes to a terminal
// goes through the same code page 437 mapping as the command processor's
// own messages (terminal_text.h): the unpacking program repeats names of
// the archive in its warnings, and escapes only some of their control
// bytes (not 9Bh CSI or 9Dh OSC). The child's standard output and error
// that are terminals get one pipe in their place; what comes out of it is
// mapped and written to the first of them, in the order it was written.
// Streams that are files or pipes stay the child's own.
#include <cstdio>

namespace tarsel::command {

class TerminalRelay {
 public:
  // Makes the pipe when `out` or `err` is a terminal.
  TerminalRelay(std::FILE* out, std::FILE* err);
  ~TerminalRelay();
  TerminalRelay(const TerminalRelay&) = delete;
  TerminalRelay& operator=(const TerminalRelay&) = delete;

  // The descriptors the child gets as its standard output and error.
  int child_out() const { return out_is_terminal_ ? pipe_[1] : fileno(out_); }
  int child_err() const { return err_is_terminal_ ? pipe_[1] : fileno(err_); }
  // Once the child has started: closes this side's copy of the pipe's
  // writing end and relays until the child (and whatever holds the pipe)
  // has closed it.
  void relay();

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool out_is_terminal_ = false;
  bool err_is_terminal_ = false;
  int pipe_[2] = {-1, -1};
};

}  // namespace tarsel::command
