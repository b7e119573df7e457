#pragma once
// How the services report a failure to the user. The screen services
// implement it on row 0 of the screen; tests use a recording fake.
//
// `operation` is the name of the operation in which the failure happened,
// `statement` the statement number within it.
#include <string>
#include <string_view>

namespace tarsel::tables {

class FailureReporter {
 public:
  virtual ~FailureReporter() = default;
  // "Proc OP line N, open error FILE (code)" and "Retry? (Y/N)": true when
  // the user answers Y (the open is repeated). N ends the program.
  virtual bool retry_open(std::string_view operation, int statement, std::string_view file, int code) = 0;
  // "Proc OP line N, printer not ready" and "Retry? (Y/N)".
  virtual bool retry_printer(std::string_view operation, int statement) = 0;
  // "proc OP line N, disk full" and "  Continue? ": true goes on.
  virtual bool continue_disk_full(std::string_view operation, int statement) = 0;
  // At the close of a file whose writing failed and went on after a yes:
  // "FILE is incomplete: the old file was kept." (or "...: no file was
  // written."), then one key is awaited.
  virtual void note_incomplete(std::string_view file, bool old_kept) = 0;
  // "Proc OP line N, TEXT", then the program ends (throws ProgramExit).
  [[noreturn]] virtual void fatal(std::string_view operation, int statement, std::string_view text) = 0;
};

}  // namespace tarsel::tables
