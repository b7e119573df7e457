/*
 * Closes or places an open alternate file, gives the result to check_write(), and only then asks
 * dropped(), so the note about an incomplete file comes last.
 */
#include "reports/alternate_failures.h"

namespace tarsel::reports {

void close_alternate(screen::AlternateFile& file, const FailureSite& site) {
  if (!file.is_open()) return;
  check_write(site, file.name(), file.close());
  if (file.dropped()) note_incomplete(site, file.name(), file.old_kept());
}

void place_alternate(screen::AlternateFile& file, const FailureSite& site) {
  if (!file.is_open()) return;
  check_write(site, file.name(), file.put_in_place());
  if (file.dropped()) note_incomplete(site, file.name(), file.old_kept());
}

}  // namespace tarsel::reports
