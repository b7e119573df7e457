/*
 * Writes the converter's failures to standard error and turns each request to retry or continue
 * into a refusal. The retry and disk-full calls print a message and return false, note_incomplete
 * only prints, and fatal prints and then throws ProgramExit.
 */
#include "tools/convert/stderr_reporter.h"

#include <cstdio>

#include "platform/program_exit.h"
#include "services/tables/failure_text.h"

namespace tarsel::convert {

std::string open_failure_reason(int code) {
  switch (code) {
    case 2:
      return "no such file";
    case 3:
      return "directory not found";
    case 5:
      return "access denied";
    case 13:
      return "damaged";
    default:
      return "error code " + std::to_string(code);
  }
}

bool StderrReporter::retry_open(std::string_view, int, std::string_view file, int code) {
  const std::string reason = open_failure_reason(code);
  // Only the name given to set_output counts as the output. For a different file the message shows
  // the table as the user named it, not `file` itself.
  if (file == output_) {
    std::fprintf(stderr, "tarsel-convert: cannot create %s: %s\n", output_.c_str(), reason.c_str());
  } else {
    std::fprintf(stderr, "tarsel-convert: cannot open %s: %s\n", table_.c_str(), reason.c_str());
  }
  return false;
}

bool StderrReporter::retry_printer(std::string_view, int) {
  std::fprintf(stderr, "tarsel-convert: printer not ready\n");
  return false;
}

bool StderrReporter::continue_disk_full(std::string_view, int) {
  std::fprintf(stderr, "tarsel-convert: cannot write %s: disk full\n", output_.c_str());
  return false;
}

void StderrReporter::note_incomplete(std::string_view file, bool old_kept) {
  const std::string note = tables::incomplete_file_text(file, old_kept);
  std::fprintf(stderr, "tarsel-convert: %s\n", note.c_str());
}

void StderrReporter::fatal(std::string_view, int, std::string_view text) {
  // The length is passed along because a string_view need not end in a zero byte.
  std::fprintf(stderr, "tarsel-convert: %.*s\n", static_cast<int>(text.size()), text.data());
  // Throwing unwinds the stack, so destructors on the way out still run.
  throw ProgramExit(1, std::string(text));
}

}  // namespace tarsel::convert
