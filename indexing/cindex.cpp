#include "indexing/cindex.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "app/catalogue/index_files.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"

namespace tarsel::indexing {
namespace {

constexpr std::string_view kOperation = "CINDEX";
constexpr int kProgressRow = 5;

// The progress label of each catalogue index, in the order they are built.
constexpr std::string_view kCatalogueLabels[] = {"type", "name", "vendor", "filename", "date", "change date"};
constexpr std::string_view kTypesLabel = "typedefs";

// The first label stands one column after "Indexing by:", the others follow
// directly, each after a comma and a blank.
void show_label(Context& ctx, std::string_view label, bool first) {
  screen::Console& console = ctx.console;
  if (first)
    console.say(kProgressRow, console.col() + 1, label);
  else
    console.say(kProgressRow, console.col(), ", " + std::string(label));
  console.refresh();
}

std::string database_setting(const tables::Memory& memory) {
  const tables::Value* v = memory.find(catalogue::setting::kDatabase);
  return v && v->is_text() ? v->as_text() : std::string();
}

// NAME.NTX tells the start-up that the index files are there, so it is put
// in place only once all seven are written: a build cut short (a crash, a
// power cut) leaves no new NAME.NTX, and the next start builds them again.
constexpr std::string_view kNameScratch = "NAME.NT$";

void put_name_index_in_place(Context& ctx) {
  const auto scratch = ctx.drives.resolve_existing(kNameScratch);
  const auto target = ctx.drives.resolve_for_create(catalogue::kNameIndex.file);
  if (!scratch || !target) return;  // not written (a full disk the user went on past)
  std::error_code ec;
  std::filesystem::rename(*scratch, *target, ec);
}

}  // namespace

void CINDEX(Context& ctx) {
  tables::Database& db = ctx.db;
  db.select(catalogue::kCatalogueArea);
  ctx.console.clear();
  ctx.console.say(kProgressRow, 0, "Indexing by:");
  int statement = 0;
  const auto indexes = catalogue::catalogue_indexes();
  try {
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      show_label(ctx, kCatalogueLabels[i], i == 0);
      db.set_caller(kOperation, ++statement);
      const bool name = indexes[i].file == catalogue::kNameIndex.file;
      db.build_index(indexes[i].expression, name ? kNameScratch : indexes[i].file);
    }
    db.set_caller(kOperation, ++statement);
    db.close_indexes();
    db.select(catalogue::kTypesArea);
    show_label(ctx, kTypesLabel, false);
    const catalogue::IndexFile& types = catalogue::types_index(database_setting(db.memory()));
    db.set_caller(kOperation, statement + 1);
    db.build_index(types.expression, types.file);
  } catch (...) {
    // A reported failure that ends the program leaves the files built
    // before it in place, the name index among them.
    put_name_index_in_place(ctx);
    throw;
  }
  const int name_statement = statement;
  put_name_index_in_place(ctx);
  db.select(catalogue::kCatalogueArea);
  db.set_caller(kOperation, name_statement);
  db.set_index(catalogue::kNameIndex.file);
}

}  // namespace tarsel::indexing
