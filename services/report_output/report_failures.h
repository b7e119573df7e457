#pragma once
// How the reports meet the shared failure handling: a file that cannot be
// created asks whether to retry (no ends the program); a write that finds
// the disk full asks whether to continue (no ends the program); any other
// failed write ends the program with "write error FILE (code)". Without a
// reporter every failure ends the program.
#include <string_view>

#include "platform/status.h"
#include "services/tables/failure_reporter.h"

namespace tarsel::reports {

// Where a failure happened: the operation and the statement within it.
struct FailureSite {
  tables::FailureReporter* reporter = nullptr;
  std::string_view operation;
  int statement = 0;
};

// True when the user wants the create repeated; otherwise throws ProgramExit.
bool retry_create(const FailureSite& site, std::string_view file, const Status& status);
// Returns when the user wants to go on; otherwise throws ProgramExit.
void continue_after_full_disk(const FailureSite& site, const Status& status);
// A failed write of `file`: a full disk asks whether to continue, any other
// failure ends the program; nothing for an ok status.
void check_write(const FailureSite& site, std::string_view file, const Status& status);
// A file dropped at its close because a write failed and the user went on:
// the note says so, and whether the old file was kept.
void note_incomplete(const FailureSite& site, std::string_view file, bool old_kept);

}  // namespace tarsel::reports
