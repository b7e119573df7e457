/*
 * Creates a report file, lets db.pass() build one line for each record through make_line, and
 * writes the lines through a second callback that counts them. The end mark 1Ah goes into the
 * buffer before close(), and only if a record was written. Failures of the file go through the
 * FailureSite.
 */
#include "reports/ascii_conversion.h"

#include <atomic>

#include "services/report_output/report_file.h"
#include "util/dos_error_codes.h"

namespace tarsel::reports {
namespace {

void create_with_retry(ReportFile& file, std::string_view shown_name, const CreatePath& path,
                       const FailureSite& site, platform::FileFaults* faults) {
  for (;;) {
    // The path is resolved anew in each round, so a directory that has appeared since the last
    // question is found. A missing one becomes a status that retry_create() can report like a
    // failed create.
    const std::optional<std::filesystem::path> host = path();
    const Status status = host ? file.create(*host, faults) : Status::NotFound("path not found", util::dos_error::kPathNotFound);
    if (status.ok() || !retry_create(site, shown_name, status)) return;
  }
}

}  // namespace

ConversionWritten write_conversion(tables::Database& db, ConversionForm form, std::string_view shown_name,
                                   const CreatePath& path, const FailureSite& site,
                                   platform::FileFaults* faults) {
  ReportFile file(site);
  create_with_retry(file, shown_name, path, site, faults);
  const ConversionLine line(db.area().table(), form);
  // Without a filter every record has its line: a columnar file's length is known.
  if (form == ConversionForm::kColumnar && !db.area().filter())
    file.reserve(columnar_file_bytes(db.area().table(), line));
  ConversionWritten written;
  db.go_top();
  // The lines are made on several threads, which count the fields they changed.
  std::atomic<std::uint64_t> blanked = 0;
  const auto make_line = [&line, &blanked](const tables::Scope& record, std::string& out, std::string_view&) {
    if (const int changed = line.append(record.stored_record(), out); changed > 0)
      blanked.fetch_add(static_cast<std::uint64_t>(changed), std::memory_order_relaxed);
    return true;
  };
  // One call can carry several lines, so the total grows by `count`.
  const auto write = [&file, &written](std::string_view, std::string_view lines, std::uint64_t count) {
    file.write(lines);
    written.records += count;
  };
  db.pass(make_line, write);
  if (written.records > 0) file.buffer() += '\x1A';
  file.close();
  // Relaxed additions are enough: only the sum matters, and it is read after pass() has returned.
  written.fields_blanked = blanked.load();
  return written;
}

}  // namespace tarsel::reports
