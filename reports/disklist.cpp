#include "reports/disklist.h"

#include <optional>
#include <string>

#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "reports/ecnparse.h"
#include "reports/report_failures.h"
#include "reports/report_fields.h"
#include "reports/type_list_format.h"

namespace tarsel::reports {
namespace {

constexpr std::string_view kOperation = "DISKLIST";

struct EntryFields {
  int type, catname, reldate, disknum, description;
};

EntryFields find_fields(const tables::Database& db, const FailureSite& site) {
  namespace f = catalogue::field;
  return {required_field(db, f::kType, site), required_field(db, f::kCatName, site),
          required_field(db, f::kRelDate, site), required_field(db, f::kDiskNum, site),
          required_field(db, f::kDescription, site)};
}

void open_listing(Context& ctx, const FailureSite& site) {
  for (;;) {
    const Status status = ctx.console.alternate().open(ctx.drives, kTypeListName);
    if (status.ok() || !retry_create(site, "TYPELIST.TXT", status)) return;
  }
}

// One dot on the screen only, for the group that begins.
void show_group_dot(screen::Console& console) {
  console.console_on = true;
  console.alternate_on = false;
  console.send(".");
  console.console_on = false;
  console.alternate_on = true;
}

}  // namespace

std::string report_title(const tables::Database& db) {
  const tables::Value* title = db.memory().find(catalogue::setting::kTitle);
  return title && title->is_text() ? title->as_text() : std::string(catalogue::kTitle);
}

void DISKLIST(Context& ctx) {
  screen::Console& console = ctx.console;
  tables::Database& db = ctx.db;
  const FailureSite site{db.reporter(), kOperation, 4};
  console.clear();
  console.say(5, 5, kTypeListMessage);
  console.console_on = false;

  db.select(catalogue::kCatalogueAlias);
  db.close_indexes();
  db.set_caller(kOperation, 3);
  db.build_index(kTypeListKey, kScratchIndex);
  open_listing(ctx, site);
  console.alternate_on = true;
  check_write(site, "TYPELIST.TXT", console.send(type_list_heading(report_title(db))));

  const EntryFields fields = find_fields(db, site);
  std::optional<std::string> last_type;
  std::string entry;
  db.set_caller(kOperation, 6);
  for (; !db.eof(); db.skip(1)) {
    const std::string_view catname = db.field_bytes(fields.catname);
    if (is_blank(catname)) continue;
    const std::string_view type = db.field_bytes(fields.type);
    entry.clear();
    if (!last_type || type != *last_type) {
      last_type = std::string(type);
      show_group_dot(console);
      entry = group_heading(type);
    }
    entry += kLineBreak;
    append_entry_prefix(catname, date_or_blank(db.field_value(fields.reldate)),
                        number_or_zero(db.field_value(fields.disknum)), entry);
    ECNPARSE(trim_right(db.field_bytes(fields.description)), entry);
    check_write(site, "TYPELIST.TXT", console.send(entry));
  }
  console.console_on = true;
}

}  // namespace tarsel::reports
