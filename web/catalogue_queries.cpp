/*
 * Answers look-ups by moving the session's own record pointer and reading the record it stands on.
 * An indexed look-up makes its index active, turns the query into a range of positions in it, and
 * reads only the rows of the page asked for; the free-text search has to walk the records instead.
 * The field helpers read the current record, so the area and the record must be set before they
 * are called. The selected area, active index and record pointer stay changed afterwards, so two
 * threads must not use one Context at the same time.
 */
#include "web/catalogue_queries.h"

#include <algorithm>

#include "app/catalogue/address_remark.h"
#include "app/catalogue/index_files.h"
#include "app/catalogue/main_values.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "app/lookups.h"
#include "platform/cp437.h"
#include "screens/custedit.h"
#include "services/screen/input_field.h"
#include "services/screen/memoline.h"
#include "services/tables/table.h"
#include "util/ascii.h"

namespace tarsel::web {
namespace {

using tables::Value;
namespace field = catalogue::field;

constexpr int kTextWidth = 74;  // the record screen's description lines
constexpr int kTabSize = 4;

std::string trimmed(std::string_view s) { return std::string(util::trim_right(s)); }

// The raw text in code page 437 with its padding. A field that the table lacks, or that holds no
// text, gives an empty string, so callers need no check of their own.
std::string stored(Context& ctx, std::string_view name) {
  if (ctx.db.field_slot(name) < 0) return {};
  const Value v = ctx.db.field(name);
  return v.is_text() ? v.as_text() : std::string();
}

// A field's text in UTF-8 without its trailing blanks.
std::string text_of(Context& ctx, std::string_view name) {
  return platform::cp437_to_utf8(trimmed(stored(ctx, name)));
}

// A field as the record screen shows it (dates mm/dd/yy, numbers in their
// width), without the blanks around it.
std::string shown(Context& ctx, std::string_view name) {
  if (ctx.db.field_slot(name) < 0) return {};
  std::string s = trimmed(screen::field_text(ctx.db.field(name)));
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return platform::cp437_to_utf8(s);
}

tables::Date date_of(Context& ctx, std::string_view name) {
  if (ctx.db.field_slot(name) < 0) return {};
  const Value v = ctx.db.field(name);
  return v.is_date() ? v.as_date() : tables::Date();
}

std::vector<std::string> wrapped(Context& ctx, std::string_view name) {
  if (ctx.db.field_slot(name) < 0) return {};
  const Value v = ctx.db.field(name);
  if (!v.is_text()) return {};
  // Wrapped before the conversion, while one byte is one column; in UTF-8 an accented letter takes
  // several bytes and the lines would break too early.
  std::vector<std::string> lines = screen::wrapped_lines(v.as_text(), kTextWidth, kTabSize);
  while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
  for (std::string& line : lines) line = platform::cp437_to_utf8(trimmed(line));
  return lines;
}

const catalogue::IndexDefinition& index_of(Lookup lookup) {
  switch (lookup) {
    case Lookup::kVendor:
      return catalogue::kVendorIndex;
    case Lookup::kType:
      return catalogue::kTypeIndex;
    case Lookup::kLibName:
      return catalogue::kLibNameIndex;
    case Lookup::kReleased:
      return catalogue::kRelDateIndex;
    case Lookup::kChanged:
      return catalogue::kAddDateIndex;
    // Stands for the name look-up. Free text never gets here, as find_products branches off before
    // it asks for an index.
    default:
      return catalogue::kNameIndex;
  }
}

// Makes an index active unless it already is: each session keeps the one
// its last look-up used.
void use_index(Context& ctx, const catalogue::IndexDefinition& index) {
  // No index is active after a free-text search, which closes them; the null check then leads to
  // set_index.
  const tables::IndexFile* active = ctx.db.area().index();
  if (active && active->expression() == index.expression) return;
  ctx.db.set_index(index.file);
}

ProductRow row_here(Context& ctx) {
  ProductRow row;
  row.recno = ctx.db.recno();
  row.name = text_of(ctx, field::kName);
  row.vendor = text_of(ctx, field::kVendor);
  row.type = text_of(ctx, field::kType);
  row.catname = text_of(ctx, field::kCatName);
  row.released = date_of(ctx, field::kRelDate);
  row.released_shown = shown(ctx, field::kRelDate);
  row.file_size = shown(ctx, field::kFileSize);
  return row;
}

// Positions [first, end) of the active index hold the products found;
// `reversed` takes them from the end.
ResultPage page_of_positions(Context& ctx, std::size_t first, std::size_t end, bool reversed,
                             const ProductQuery& query) {
  ResultPage page;
  page.total = end > first ? end - first : 0;
  page.offset = query.offset;
  // With 120 found, offset 100 and limit 50, stop is 120 and 20 rows are read. An offset past the
  // end reads none, while the total is still told.
  const std::size_t stop = std::min(page.total, query.offset + std::min(query.limit, kMaxPageSize));
  for (std::size_t n = query.offset; n < stop; ++n) {
    // Reversed, row 0 is the last position of the range: for [0, 120) that is 119, then 118 and so
    // on.
    ctx.db.go_from(reversed ? end - 1 - n : first + n);
    if (ctx.db.eof()) break;
    page.rows.push_back(row_here(ctx));
  }
  return page;
}

ResultPage date_lookup(Context& ctx, const ProductQuery& query) {
  const std::size_t size = ctx.db.area().index()->size();
  // Without a date the whole index is taken from its end, the latest first; with one, the rows run
  // forward from that date.
  if (query.date.blank()) return page_of_positions(ctx, 0, size, true, query);
  // Soft seek lets a date that no product has stop at the next later one instead of at the end of
  // file. It is switched off again at once because it is a setting of the session, and text_lookup
  // needs a miss to end at eof.
  ctx.db.set_softseek(true);
  ctx.db.seek(Value::date(query.date));
  ctx.db.set_softseek(false);
  // At eof every product is older than the date, and the range from size to size is empty.
  return page_of_positions(ctx, ctx.db.eof() ? size : ctx.db.area().position(), size, false, query);
}

ResultPage text_lookup(Context& ctx, const ProductQuery& query) {
  const tables::IndexFile& index = *ctx.db.area().index();
  std::string key = util::upper_ascii(query.whole_key ? query.text : trimmed(query.text));
  // The padding makes the match whole: in a key width of 5, "ABC" becomes "ABC" and two blanks,
  // which the key "ABCD" does not begin with. A text longer than the key is cut to its width.
  if (query.whole_key) key.resize(index.key_width(), ' ');
  ctx.db.seek(Value::text(key));
  if (ctx.db.eof()) return page_of_positions(ctx, 0, 0, false, query);
  const std::size_t first = ctx.db.area().position();
  // The first key past those that match ends the range. An empty text begins every key, so its
  // range goes on to the end of the index.
  const std::size_t end = key.empty() ? index.size() : index.upper_bound(key);
  return page_of_positions(ctx, first, end, false, query);
}

// The menu's free-text search: its filter over the records in stored
// order, every match counted, the page's rows read.
ResultPage free_text(Context& ctx, const ProductQuery& query) {
  // Without an index the records come in stored order. The next indexed look-up sets its index
  // again through use_index.
  ctx.db.close_indexes();
  // The filter is a fixed expression, so the text reaches it through this variable, which must be
  // set before the scan starts.
  ctx.db.memory().set(catalogue::main_value::kText, Value::text(util::upper_ascii(trimmed(query.text))));
  ctx.db.set_filter(app::kFreeTextFilter);
  // Clears the filter on every way out, an exception included; left on, it would hide products
  // from the later look-ups of this session.
  struct FilterOff {
    Context& ctx;
    ~FilterOff() { ctx.db.set_filter(""); }
  } filter_off{ctx};
  ResultPage page;
  page.offset = query.offset;
  const std::size_t stop = query.offset + std::min(query.limit, kMaxPageSize);
  for (ctx.db.go_top(); !ctx.db.eof(); ctx.db.skip(1)) {
    // Before it is raised, total is the match's number counted from 0: with offset 50 and limit
    // 50, matches 50 to 99 are read and the others only counted.
    if (page.total >= query.offset && page.total < stop) page.rows.push_back(row_here(ctx));
    ++page.total;
  }
  return page;
}

}  // namespace

ResultPage find_products(Context& ctx, const ProductQuery& query) {
  // Comes first, since use_index and the look-ups work on the selected area.
  ctx.db.select(catalogue::kCatalogueArea);
  if (query.lookup == Lookup::kFreeText) return free_text(ctx, query);
  use_index(ctx, index_of(query.lookup));
  if (query.lookup == Lookup::kReleased || query.lookup == Lookup::kChanged) return date_lookup(ctx, query);
  return text_lookup(ctx, query);
}

std::optional<ProductDetail> product_detail(Context& ctx, std::uint32_t recno) {
  ctx.db.select(catalogue::kCatalogueArea);
  // Record numbers run from 1 to the record count, so 0 is refused as well.
  if (recno == 0 || recno > ctx.db.record_count()) return std::nullopt;
  // A move by record number; its place in the active index is looked for
  // only by a later step, which a product page never takes.
  ctx.db.go_to(recno);
  if (ctx.db.eof()) return std::nullopt;
  ProductDetail d;
  d.recno = recno;
  // A record marked as deleted is still returned, with the flag for the caller to act on.
  d.deleted = ctx.db.deleted();
  d.name = text_of(ctx, field::kName);
  d.vendor = text_of(ctx, field::kVendor);
  d.address1 = text_of(ctx, field::kAddress1);
  d.address2 = text_of(ctx, field::kAddress2);
  d.address3 = text_of(ctx, field::kAddress3);
  d.country = text_of(ctx, field::kCountry);
  d.phones = text_of(ctx, field::kPhones);
  d.web = text_of(ctx, field::kWeb);
  d.address_remark = trimmed(std::string(catalogue::address_remark(stored(ctx, field::kGoodAddress))));
  d.type = text_of(ctx, field::kType);
  d.price = text_of(ctx, field::kPrice);
  d.file_size = shown(ctx, field::kFileSize);
  d.catname = text_of(ctx, field::kCatName);
  d.on_disc = !trimmed(stored(ctx, field::kCatName)).empty();
  // Without this check a blank CATNAME would give an archive name made of the extension alone.
  if (d.on_disc)
    d.archive_file = platform::cp437_to_utf8(screens::archive_file_name(stored(ctx, field::kCatName)));
  d.released = date_of(ctx, field::kRelDate);
  d.changed = date_of(ctx, field::kAddDate);
  d.released_shown = shown(ctx, field::kRelDate);
  d.changed_shown = shown(ctx, field::kAddDate);
  d.description = wrapped(ctx, field::kDescription);
  d.more_info = wrapped(ctx, field::kAdvert);
  // Kept untrimmed and in code page 437, since a whole-key look-up compares them with the index as
  // they are; a UTF-8 text would miss names with accented letters.
  d.vendor_key = stored(ctx, field::kVendor);
  d.type_key = stored(ctx, field::kType);
  d.catname_key = stored(ctx, field::kCatName);
  return d;
}

std::vector<FileType> file_types(Context& ctx) {
  std::vector<FileType> types;
  ctx.db.select(catalogue::kTypesArea);
  const Value* database = ctx.db.memory().find(catalogue::setting::kDatabase);
  // The index depends on the database setting; when that is absent or no text, an empty name is
  // passed.
  use_index(ctx, catalogue::types_index(database && database->is_text() ? database->as_text() : ""));
  for (ctx.db.go_top(); !ctx.db.eof(); ctx.db.skip(1))
    types.push_back({text_of(ctx, field::kType), wrapped(ctx, field::kDefinition)});
  // Selects the catalogue again, so that a field read after this call does not come from the file
  // types.
  ctx.db.select(catalogue::kCatalogueArea);
  return types;
}

}  // namespace tarsel::web
