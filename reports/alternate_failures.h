#pragma once
// The alternate file that the listings write through, closed or put in
// place as any other report file (report_failures.h).
#include "services/report_output/report_failures.h"
#include "services/screen/alternate_file.h"

namespace tarsel::reports {

// Closes the alternate file (nothing when none is open) as any other
// report file: a write that fails at the close is handled as check_write()
// does, and a file dropped as incomplete is noted.
void close_alternate(screen::AlternateFile& file, const FailureSite& site);
// Puts the alternate file in place whole and keeps it open for later line
// output; failures are handled as close_alternate() handles them.
void place_alternate(screen::AlternateFile& file, const FailureSite& site);

}  // namespace tarsel::reports
