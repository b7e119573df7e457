#pragma once
// What a conversion says on standard error once its records are written:
// the damage that makes its exit status 1 (a table cut short, a header that
// counts fewer records than the file holds, values not in dBASE form with
// the first of them, memos not read in full, records --where could not be
// tested on) and the notes that do not (bytes the code page does not
// define). The same findings as the damage report, summed up.
#include <string>
#include <vector>

#include "tools/convert/source_table.h"
#include "tools/convert/value_notes.h"
#include "tools/convert/where_filter.h"

namespace tarsel::convert {

struct DamageSummary {
  std::vector<std::string> damage;
  std::vector<std::string> notes;
};

// `written_as` says what became of a value not in dBASE form ("null").
DamageSummary summarize_damage(const SourceTable& source, const ValueNotes& values, const WhereFailures& where,
                               std::string_view written_as);

}  // namespace tarsel::convert
