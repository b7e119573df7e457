#include "reports/disklist.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "services/report_output/control_blanks.h"
#include "reports/ecnparse.h"
#include "reports/alternate_failures.h"
#include "reports/report_fields.h"
#include "reports/scratch_index.h"
#include "reports/type_list_format.h"
#include "util/ascii.h"

namespace tarsel::reports {
namespace {

constexpr std::string_view kOperation = "DISKLIST";
constexpr std::string_view kTypeListFile = "TYPELIST.TXT";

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
  close_alternate(ctx.console.alternate(), site);  // an earlier listing's file
  for (;;) {
    const Status status = ctx.console.alternate().open(ctx.drives, kTypeListName);
    if (status.ok() || !retry_create(site, kTypeListFile, status)) return;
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

// The entry of the record `scope` stands on (its line and its wrapped
// description), after the CR LF that begins it. Returns the number of its
// fields whose control bytes were written as blanks.
int append_entry(const tables::Scope& scope, const EntryFields& fields, std::string& out) {
  const BlankedText catname(scope.field_bytes(fields.catname), Controls::kAll);
  const BlankedText description(util::trim_right(scope.field_bytes(fields.description)), Controls::kBeyondLineBreaks);
  out += kLineBreak;
  append_entry_prefix(catname.text(), date_or_blank(scope.field_value(fields.reldate)),
                      number_or_zero(scope.field_value(fields.disknum)), out);
  ECNPARSE(util::trim_right(description.text()), out);
  return (catname.changed() ? 1 : 0) + (description.changed() ? 1 : 0);
}

// Writes entries in listing order: a group heading, and its dot on the
// screen, go before the first entry of each type, in the same write as the
// entries that follow it; entries of one type that lie together are one write.
class ListingWriter {
 public:
  ListingWriter(screen::Console& console, const FailureSite& site) : console_(console), site_(site) {}
  void write(std::string_view type, std::string_view entries) {
    if (last_type_ && type == *last_type_) {
      check_write(site_, kTypeListFile, console_.send(entries));
      return;
    }
    last_type_ = std::string(type);
    show_group_dot(console_);
    const BlankedText code(type, Controls::kAll);
    fields_blanked_ += code.changed() ? 1 : 0;
    std::string headed = group_heading(code.text());
    headed += entries;
    check_write(site_, kTypeListFile, console_.send(headed));
  }
  // Group headings whose type code had control bytes written as blanks.
  std::uint64_t fields_blanked() const { return fields_blanked_; }

 private:
  screen::Console& console_;
  const FailureSite& site_;
  std::optional<std::string> last_type_;
  std::uint64_t fields_blanked_ = 0;
};

}  // namespace

std::string report_title(const tables::Database& db) {
  const tables::Value* title = db.memory().find(catalogue::setting::kTitle);
  return title && title->is_text() ? title->as_text() : std::string(catalogue::kTitle);
}

std::uint64_t DISKLIST(Context& ctx) {
  screen::Console& console = ctx.console;
  tables::Database& db = ctx.db;
  const FailureSite site{db.reporter(), kOperation, 4};
  console.clear();
  console.say(5, 5, kTypeListMessage);
  console.console_on = false;

  db.select(catalogue::kCatalogueAlias);
  db.close_indexes();
  db.set_caller(kOperation, 3);
  build_scratch_index(db, kTypeListKey, kScratchIndex);
  open_listing(ctx, site);
  console.alternate_on = true;
  check_write(site, kTypeListFile, console.send(type_list_heading(report_title(db))));

  const EntryFields fields = find_fields(db, site);
  ListingWriter writer(console, site);
  db.set_caller(kOperation, 6);
  // A product without a library file name has no entry; the entries of
  // one type follow its group heading. The entries are made on several
  // threads, which count the fields they changed.
  std::atomic<std::uint64_t> entries_blanked = 0;
  const auto make_entry = [&fields, &entries_blanked](const tables::Scope& record, std::string& entry,
                                                      std::string_view& type) {
    if (is_blank(record.field_bytes(fields.catname))) return false;
    type = record.field_bytes(fields.type);
    if (const int blanked = append_entry(record, fields, entry); blanked > 0)
      entries_blanked.fetch_add(static_cast<std::uint64_t>(blanked), std::memory_order_relaxed);
    return true;
  };
  const auto write = [&writer](std::string_view type, std::string_view entries, std::uint64_t) {
    writer.write(type, entries);
  };
  db.pass(make_entry, write);
  // The listing is whole now: the file in place holds it, with its end
  // byte, while it stays the alternate file for later line output.
  place_alternate(console.alternate(), site);
  console.console_on = true;
  return entries_blanked.load() + writer.fields_blanked();
}

}  // namespace tarsel::reports
