#include "services/tables/failure_end.h"

#include "platform/program_exit.h"
#include "services/tables/failure_text.h"

namespace tarsel::tables {

std::string open_end_reason(std::string_view file, const Status& status) {
  return status.host_reason().empty() ? open_error_text(file, status.code()) : status.host_reason();
}

void end_on_write_failure(FailureReporter* reporter, std::string_view operation, int statement,
                          std::string_view file, const Status& status) {
  const std::string text = write_error_text(file, status.code());
  const std::string why = status.host_reason().empty() ? text : status.host_reason();
  if (reporter) {
    try {
      reporter->fatal(operation, statement, text);  // shows the line, then ends
    } catch (const ProgramExit&) {
      // The end carries the host's reason instead of the line.
    }
  }
  throw ProgramExit(1, why);
}

}  // namespace tarsel::tables
