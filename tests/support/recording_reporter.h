#pragma once
// A FailureReporter for tests: records every report with the line the
// screen would show, and answers the questions from a script (Y = true).
// When the script runs out, the answer is N. fatal() throws ProgramExit
// with the failure line as its message, as the real reporter ends the
// program.
#include <deque>
#include <string>
#include <vector>

#include "services/tables/failure_reporter.h"

namespace tarsel::testing {

class RecordingReporter : public tables::FailureReporter {
 public:
  enum class Kind { kOpen, kPrinter, kDiskFull, kIncomplete, kFatal };
  struct Report {
    Kind kind;
    std::string operation;
    int statement = 0;
    std::string file;  // open failures, incomplete files
    int code = 0;      // open failures
    std::string text;  // fatal failures
    std::string line;  // the row-0 line as the screen shows it
  };

  RecordingReporter() = default;
  explicit RecordingReporter(std::deque<bool> answers) : answers_(std::move(answers)) {}
  void answer(bool yes) { answers_.push_back(yes); }

  bool retry_open(std::string_view operation, int statement, std::string_view file, int code) override;
  bool retry_printer(std::string_view operation, int statement) override;
  bool continue_disk_full(std::string_view operation, int statement) override;
  void note_incomplete(std::string_view file, bool old_kept) override;
  [[noreturn]] void fatal(std::string_view operation, int statement, std::string_view text) override;

  const std::vector<Report>& reports() const { return reports_; }
  // The lines in order, for compact assertions.
  std::vector<std::string> lines() const;

 private:
  bool next_answer();
  std::deque<bool> answers_;
  std::vector<Report> reports_;
};

}  // namespace tarsel::testing
