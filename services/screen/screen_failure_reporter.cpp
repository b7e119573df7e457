/*
 * Puts a failure line on row 0 of the console and turns the user's answer into the result the
 * calling service acts on. The public methods build their text with the helpers in tables and pass
 * it to show_line; the two retry methods then share ask_retry. Only fatal does not return: it
 * throws.
 */
#include "services/screen/screen_failure_reporter.h"

#include "platform/program_exit.h"
#include "services/tables/failure_text.h"

namespace tarsel::screen {

void ScreenFailureReporter::show_line(const std::string& line) {
  console_.clear_to_end_of_line(0, 0);
  console_.say(0, 0, line);
}

// Expects the failure line on row 0 already. Y clears the row, while N leaves line and question
// standing.
bool ScreenFailureReporter::ask_retry() {
  console_.say(0, tables::kRetryColumn, tables::kRetryQuestion);
  for (;;) {
    const int code = console_.keyboard().wait_key();
    if (code == 'Y' || code == 'y') {
      console_.clear_to_end_of_line(0, 0);
      return true;
    }
    if (code == 'N' || code == 'n') return false;
  }
}

bool ScreenFailureReporter::retry_open(std::string_view operation, int statement, std::string_view file,
                                       int code) {
  show_line(tables::open_error_line(operation, statement, file, code));
  return ask_retry();
}

bool ScreenFailureReporter::retry_printer(std::string_view operation, int statement) {
  show_line(tables::printer_not_ready_line(operation, statement));
  return ask_retry();
}

// A single key decides, so Enter or a mistyped key means no. Row 0 is not cleared after either
// answer.
bool ScreenFailureReporter::continue_disk_full(std::string_view operation, int statement) {
  show_line(tables::disk_full_line(operation, statement));
  console_.say(0, tables::kContinueColumn, tables::kContinueQuestion);
  const int code = console_.keyboard().wait_key();
  return code == 'Y' || code == 'y';
}

void ScreenFailureReporter::note_incomplete(std::string_view file, bool old_kept) {
  show_line(tables::incomplete_file_text(file, old_kept) + std::string(tables::kPressAKey));
  (void)console_.keyboard().wait_key();
  console_.clear_to_end_of_line(0, 0);
}

void ScreenFailureReporter::fatal(std::string_view operation, int statement, std::string_view text) {
  const std::string line = tables::failure_line(operation, statement, text);
  show_line(line);
  // No key is awaited here, so the line is sent to the terminal before the exception leaves.
  console_.refresh();
  throw ProgramExit(1, line);
}

}  // namespace tarsel::screen
