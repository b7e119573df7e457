#pragma once
// Failures of the converter reported on standard error. No question is
// asked: every failure ends the run.
#include <string>

#include "services/tables/failure_reporter.h"

namespace tarsel::convert {

class StderrReporter : public tables::FailureReporter {
 public:
  // The table as the user named it, shown with the file that failed to open.
  explicit StderrReporter(std::string table) : table_(std::move(table)) {}

  bool retry_open(std::string_view operation, int statement, std::string_view file, int code) override;
  bool retry_printer(std::string_view operation, int statement) override;
  bool continue_disk_full(std::string_view operation, int statement) override;
  void note_incomplete(std::string_view file, bool old_kept) override;
  [[noreturn]] void fatal(std::string_view operation, int statement, std::string_view text) override;
  // Names of output files are shown as they were typed ("-": standard output).
  void set_output(std::string output) { output_ = output.empty() || output == "-" ? "standard output" : std::move(output); }

 private:
  std::string table_;
  std::string output_;
};

// A line "tarsel-convert: TEXT" on standard error, TEXT in its visible form
// (platform/visible_text.h): table and field names may hold control bytes.
void say(std::string_view text);

// What a DOS-style error code of an open failure means.
std::string open_failure_reason(int code);
// Why the output file `output` could not be created: "is a directory", a
// "read-only file system", else what the code means.
std::string create_failure_reason(const std::string& output, int code);

}  // namespace tarsel::convert
