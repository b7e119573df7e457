/*
 * Looks up a field's slot by name and ends the program when the table has none.
 */
#include "reports/report_fields.h"

#include "platform/program_exit.h"
#include "services/tables/failure_text.h"

namespace tarsel::reports {

int required_field(const tables::Database& db, std::string_view name, const FailureSite& site) {
  const int slot = db.area().table().field_index(name);
  if (slot >= 0) return slot;
  const std::string text = tables::undefined_identifier_text(name);
  // The throw follows with or without a reporter, so no negative slot reaches a caller.
  if (site.reporter) site.reporter->fatal(site.operation, site.statement, text);
  throw ProgramExit(1, text);
}

}  // namespace tarsel::reports
