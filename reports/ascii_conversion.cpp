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

// The lines of a chunk of records.
struct LineChunk {
  std::string text;
  std::uint64_t lines = 0;
  void clear() {
    text.clear();
    lines = 0;
  }
};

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
  // The lines are made side by side and written in order; a record the
  // pass could not make is where single steps go on.
  db.go_top();
  const auto produce = [&line](const tables::RecordScope& record, LineChunk& chunk) {
    line.append(record.record(), chunk.text);
    ++chunk.lines;
  };
  const auto consume = [&file, &written](LineChunk& chunk) {
    file.write(chunk.text);
    written += chunk.lines;
  };
  if (!db.pass<LineChunk>(produce, consume)) {
    for (; !db.eof(); db.skip(1)) {
      line.append(db.area().record(), file.buffer());
      file.flush_if_full();
      ++written;
    }
  }
  if (written > 0) file.buffer() += '\x1A';
  file.close();
  return written;
}

}  // namespace tarsel::reports
