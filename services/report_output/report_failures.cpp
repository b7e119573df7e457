/*
 * Decides whether a failed create or write is put to the user or ends the program. Where there is
 * no reporter to ask, or it answers no, ProgramExit is thrown with exit code 1, its text being the
 * host's reason when the status carries one.
 */
#include "services/report_output/report_failures.h"

#include <string>

#include "platform/program_exit.h"
#include "services/tables/failure_end.h"
#include "services/tables/failure_text.h"

namespace tarsel::reports {

bool retry_create(const FailureSite& site, std::string_view file, const Status& status) {
  // A status without a code is reported as 5, so that the question and the message show the same
  // nonzero code.
  const int code = status.code() != 0 ? status.code() : 5;
  if (site.reporter && site.reporter->retry_open(site.operation, site.statement, file, code)) return true;
  throw ProgramExit(1, status.host_reason().empty() ? tables::open_error_text(file, code) : status.host_reason());
}

void continue_after_full_disk(const FailureSite& site, const Status& status) {
  if (site.reporter && site.reporter->continue_disk_full(site.operation, site.statement)) return;
  throw ProgramExit(1, status.host_reason().empty() ? "disk full" : status.host_reason());
}

void check_write(const FailureSite& site, std::string_view file, const Status& status) {
  if (status.ok()) return;
  if (status.kind() == Status::Kind::kWriteFailed)
    tables::end_on_write_failure(site.reporter, site.operation, site.statement, file, status);
  // Any failure kind other than kWriteFailed is treated as a full disk.
  continue_after_full_disk(site, status);
}

void note_incomplete(const FailureSite& site, std::string_view file, bool old_kept) {
  if (site.reporter) site.reporter->note_incomplete(file, old_kept);
}

}  // namespace tarsel::reports
