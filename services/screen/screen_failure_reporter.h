#pragma once
// The services' failures shown on the screen: the output device goes back to
// the screen, row 0 is cleared and the failure line written at column 0.
// Open and printer failures ask "Retry? (Y/N)" at column 65 and wait for Y,
// y, N or n (other keys are ignored); a full disk asks "  Continue? " at
// column 61 and takes one key (Y or y goes on). The note on a file left
// incomplete waits for any key and then clears row 0. Failures that end
// the program throw ProgramExit after the line is shown.
#include "services/screen/console.h"
#include "services/tables/failure_reporter.h"

namespace tarsel::screen {

class ScreenFailureReporter : public tables::FailureReporter {
 public:
  explicit ScreenFailureReporter(Console& console) : console_(console) {}

  bool retry_open(std::string_view operation, int statement, std::string_view file, int code) override;
  bool retry_printer(std::string_view operation, int statement) override;
  bool continue_disk_full(std::string_view operation, int statement) override;
  void note_incomplete(std::string_view file, bool old_kept) override;
  [[noreturn]] void fatal(std::string_view operation, int statement, std::string_view text) override;

 private:
  void show_line(const std::string& line);
  bool ask_retry();

  Console& console_;
};

}  // namespace tarsel::screen
