#pragma once
// The catalogue fields that a report reads, found once by name in the
// current work area. A field the table lacks ends the program with
// "undefined identifier", as a report naming it would.
#include <string_view>

#include "services/report_output/report_failures.h"
#include "services/tables/database.h"

namespace tarsel::reports {

int required_field(const tables::Database& db, std::string_view name, const FailureSite& site);

}  // namespace tarsel::reports

namespace tarsel::reports {

// A field's value as a date or number; a field of another type reads as the
// blank date or 0.
inline tables::Date date_or_blank(const tables::Value& value) {
  return value.is_date() ? value.as_date() : tables::Date();
}
inline double number_or_zero(const tables::Value& value) { return value.is_number() ? value.as_double() : 0; }

}  // namespace tarsel::reports
