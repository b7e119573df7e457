#include "reports/ascii_conversion.h"

#include "reports/report_file.h"

namespace tarsel::reports {
namespace {

void create_with_retry(ReportFile& file, std::string_view shown_name, const CreatePath& path,
                       const FailureSite& site, platform::FileFaults* faults) {
  for (;;) {
    const std::optional<std::filesystem::path> host = path();
    const Status status = host ? file.create(*host, faults) : Status::NotFound("path not found", 3);
    if (status.ok() || !retry_create(site, shown_name, status)) return;
  }
}

}  // namespace

std::uint64_t write_conversion(tables::Database& db, ConversionForm form, std::string_view shown_name,
                               const CreatePath& path, const FailureSite& site,
                               platform::FileFaults* faults) {
  ReportFile file(site);
  create_with_retry(file, shown_name, path, site, faults);
  const ConversionLine line(db.area().table(), form);
  // Without a filter every record has its line: a columnar file's length is known.
  if (form == ConversionForm::kColumnar && !db.area().filter())
    file.reserve(columnar_file_bytes(db.area().table(), line));
  std::uint64_t written = 0;
  db.go_top();
  const auto make_line = [&line](const tables::Scope& record, std::string& out, std::string_view&) {
    line.append(record.stored_record(), out);
    return true;
  };
  const auto write = [&file, &written](std::string_view, std::string_view lines, std::uint64_t count) {
    file.write(lines);
    written += count;
  };
  db.pass(make_line, write);
  if (written > 0) file.buffer() += '\x1A';
  file.close();
  return written;
}

}  // namespace tarsel::reports
