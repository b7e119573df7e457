#include "reports/disk_list_report.h"

#include <atomic>

#include "app/catalogue/tables.h"
#include "reports/disk_list_format.h"
#include "reports/disklist.h"
#include "reports/alternate_failures.h"
#include "reports/report_fields.h"
#include "reports/scratch_index.h"

namespace tarsel::reports {
namespace {

void open_list(Context& ctx, const FailureSite& site) {
  close_alternate(ctx.console.alternate(), site);  // the type listing's file
  for (;;) {
    const Status status = ctx.console.alternate().open(ctx.drives, kDiskListName);
    if (status.ok() || !retry_create(site, kDiskListName, status)) return;
  }
}

// Stands on the first record of disk number 1, or at the end of the table
// when no product is on disk 1: the list begins at disk 1 and is empty
// without one, whatever higher disks hold.
void seek_disk_one(tables::Database& db) {
  const bool soft = db.softseek();
  db.set_softseek(false);
  db.seek(tables::Value::number(1));
  db.set_softseek(soft);
}

}  // namespace

std::uint64_t write_disk_list(Context& ctx, std::string_view operation) {
  screen::Console& console = ctx.console;
  tables::Database& db = ctx.db;
  const FailureSite site{db.reporter(), operation, 21};
  db.set_caller(operation, 20);
  build_scratch_index(db, kDiskListKey, kScratchIndex);
  seek_disk_one(db);
  open_list(ctx, site);
  console.alternate_on = true;
  console.console_on = false;

  namespace f = catalogue::field;
  const int disknum = required_field(db, f::kDiskNum, site);
  const int catname = required_field(db, f::kCatName, site);
  const int description = required_field(db, f::kDescription, site);
  db.set_caller(operation, 23);
  // The lines are made on several threads, which count the fields they changed.
  std::atomic<std::uint64_t> blanked = 0;
  const auto make_line = [=, &blanked](const tables::Scope& record, std::string& line, std::string_view&) {
    const int changed = append_disk_list_line(number_or_zero(record.field_value(disknum)),
                                              record.field_bytes(catname), record.field_bytes(description), line);
    if (changed > 0) blanked.fetch_add(static_cast<std::uint64_t>(changed), std::memory_order_relaxed);
    return true;
  };
  const auto write = [&](std::string_view, std::string_view lines, std::uint64_t) {
    check_write(site, kDiskListName, console.send(lines));
  };
  db.pass(make_line, write);
  db.close_indexes();
  console.alternate_on = false;
  close_alternate(console.alternate(), site);
  return blanked.load();
}

}  // namespace tarsel::reports
