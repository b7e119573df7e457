/*
 * Stands in for the program's failure reporter during a test. A report becomes one entry in
 * reports_, its screen line composed by the services/tables text functions. The three questions
 * then take one answer each from answers_, so a test queues its answers in the order the questions
 * will come; note_incomplete takes none.
 */
#include "tests/support/recording_reporter.h"

#include "platform/program_exit.h"
#include "services/tables/failure_text.h"

namespace tarsel::testing {

bool RecordingReporter::next_answer() {
  // An empty script means no, so code that retries for as long as it hears yes comes to an end.
  // With answers {true}, the first question gets yes and the second no.
  if (answers_.empty()) return false;
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

bool RecordingReporter::retry_open(std::string_view operation, int statement, std::string_view file,
                                   int code) {
  // Report is filled by position, so members that do not apply still get "" or 0 to keep the line
  // last.
  reports_.push_back({Kind::kOpen, std::string(operation), statement, std::string(file), code, "",
                      tables::open_error_line(operation, statement, file, code)});
  return next_answer();
}

bool RecordingReporter::retry_printer(std::string_view operation, int statement) {
  reports_.push_back({Kind::kPrinter, std::string(operation), statement, "", 0, "",
                      tables::printer_not_ready_line(operation, statement)});
  return next_answer();
}

bool RecordingReporter::continue_disk_full(std::string_view operation, int statement) {
  reports_.push_back({Kind::kDiskFull, std::string(operation), statement, "", 0, "",
                      tables::disk_full_line(operation, statement)});
  return next_answer();
}

void RecordingReporter::note_incomplete(std::string_view file, bool old_kept) {
  reports_.push_back(
      {Kind::kIncomplete, "", 0, std::string(file), 0, "", tables::incomplete_file_text(file, old_kept)});
}

void RecordingReporter::fatal(std::string_view operation, int statement, std::string_view text) {
  // The record gets a copy of the line, which leaves it intact for the exception. Recording must
  // come before the throw, or the test would not find the failure in reports().
  std::string line = tables::failure_line(operation, statement, text);
  reports_.push_back({Kind::kFatal, std::string(operation), statement, "", 0, std::string(text), line});
  throw ProgramExit(1, line);
}

std::vector<std::string> RecordingReporter::lines() const {
  std::vector<std::string> out;
  for (const auto& r : reports_) out.push_back(r.line);
  return out;
}

}  // namespace tarsel::testing
