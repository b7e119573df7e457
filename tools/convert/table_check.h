#pragma once
// The damage report: reads a whole table and its memo file and writes one
// line for each thing that is wrong, with the record number and field where
// there is one: a header that lies about its record count or record length,
// a table cut short (and how many records are whole), memo pointers past
// the memo file or into its header, memos without an end, numbers, dates
// and logicals not in dBASE form, field types the table's version does not
// have, and deleted marks that are neither blank nor "*". Ends with a line
// that sums up. Every line shows its control bytes visibly (field names
// and texts come from the table).
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/visible_text.h"
#include "tools/convert/source_table.h"

namespace tarsel::convert {

// What the file's size says of the header's record count: the records it
// holds whole, and whether it is cut short (it ends inside the records
// counted, not with the end-of-file byte after whole ones).
struct RecordCount {
  std::uint64_t counted = 0, held = 0;
  bool cut_short = false;
};
RecordCount record_count_of(const SourceTable& source);

// Writes the report to `out` and returns the number of problems found.
std::uint64_t check_table(const SourceTable& source, std::FILE* out, platform::VisibleForm form);

// A header that cannot be read at all, reported the same way.
void report_unreadable_header(const std::string& shown, const std::string& reason, std::FILE* out,
                              platform::VisibleForm form);
// One line of the report.
void put_report_line(std::string_view text, std::FILE* out, platform::VisibleForm form);

// The fields' types that tables of the version have ('0' for hidden fields).
bool version_has_type(const tables::TableVersion& version, char type);

}  // namespace tarsel::convert
