#include "indexing/cindex.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "app/catalogue/index_files.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "platform/program_exit.h"
#include "services/index/index_presort.h"
#include "util/dos_error_codes.h"

namespace tarsel::indexing {
namespace {

constexpr std::string_view kOperation = "CINDEX";
constexpr int kProgressRow = 5;

// The progress label of each catalogue index, in the order they are built.
constexpr std::string_view kCatalogueLabels[] = {"type", "name", "vendor", "filename", "date", "change date"};
constexpr std::string_view kTypesLabel = "typedefs";

constexpr std::string_view kProgressText = "Indexing by:";

// The labels written on the progress row: the first one column after
// "Indexing by:", the others directly after it, each after a comma and a
// blank. The row keeps its own column, since a failure question on row 0
// moves the cursor between two labels.
class ProgressRow {
 public:
  explicit ProgressRow(Context& ctx) : ctx_(ctx) {
    ctx_.console.say(kProgressRow, 0, kProgressText);
    col_ = static_cast<int>(kProgressText.size()) + 1;
  }
  void show(std::string_view label) {
    const std::string text = first_ ? std::string(label) : ", " + std::string(label);
    ctx_.console.say(kProgressRow, col_, text);
    col_ += static_cast<int>(text.size());
    first_ = false;
    ctx_.console.refresh();
  }

 private:
  Context& ctx_;
  int col_ = 0;
  bool first_ = true;
};

std::string database_setting(const tables::Memory& memory) {
  const tables::Value* v = memory.find(catalogue::setting::kDatabase);
  return v && v->is_text() ? v->as_text() : std::string();
}

// NAME.NTX tells the start-up that the index files are there, so it is put
// in place only once all seven are written: a build cut short (a crash, a
// power cut) leaves no new NAME.NTX, and the next start builds them again.
constexpr std::string_view kNameScratch = "NAME.NT$";

// Gives the scratch file the name index's name; false when that name cannot
// be taken (a directory of that name, a file the user may not replace).
// True as well when there is no scratch file (a full disk the user went on
// past).
bool place_name_index(Context& ctx) {
  const auto scratch = ctx.drives.resolve_existing(kNameScratch);
  if (!scratch) return true;
  const auto target = ctx.drives.resolve_for_create(catalogue::kNameIndex.file);
  if (!target) return false;
  std::error_code ec;
  std::filesystem::rename(*scratch, *target, ec);
  return !ec;
}

// A name that cannot be taken is reported as an index that cannot be
// opened, with a retry; refused, the program ends.
void place_name_index_or_ask(Context& ctx, int statement) {
  while (!place_name_index(ctx)) {
    tables::FailureReporter* reporter = ctx.db.reporter();
    if (!reporter || !reporter->retry_open(kOperation, statement, catalogue::kNameIndex.file, util::dos_error::kAccessDenied))
      throw ProgramExit(1, "open error " + std::string(catalogue::kNameIndex.file));
  }
}

// The file each catalogue index is written to: the name index's scratch
// name for the name index.
std::string_view written_name(const catalogue::IndexDefinition& index) {
  return index.file == catalogue::kNameIndex.file ? kNameScratch : index.file;
}

// Where the catalogue indexes built through runs side by side are written.
tables::IndexTargets index_targets(Context& ctx, std::span<const catalogue::IndexDefinition> indexes) {
  tables::IndexTargets targets{{}, &ctx.drives.faults()};
  for (const catalogue::IndexDefinition& index : indexes)
    targets.files.push_back(ctx.drives.resolve_for_create(tables::with_default_extension(written_name(index), ".NTX")));
  return targets;
}

}  // namespace

void CINDEX(Context& ctx) {
  tables::Database& db = ctx.db;
  db.select(catalogue::kCatalogueArea);
  ctx.console.clear();
  ProgressRow progress(ctx);
  int statement = 0;
  const auto indexes = catalogue::catalogue_indexes();
  std::vector<std::string> expressions;
  for (const catalogue::IndexDefinition& index : indexes) expressions.emplace_back(index.expression);
  // The six are built side by side from here on; each is shown, written
  // and put in place in its turn below.
  tables::IndexPresort presort(db.area().table(), expressions, db.index_memory(), index_targets(ctx, indexes));
  try {
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      progress.show(kCatalogueLabels[i]);
      db.set_caller(kOperation, ++statement);
      db.build_index(indexes[i].expression, written_name(indexes[i]), presort.take(i));
    }
    db.set_caller(kOperation, ++statement);
    db.close_indexes();
    db.select(catalogue::kTypesArea);
    progress.show(kTypesLabel);
    const catalogue::IndexDefinition& types = catalogue::types_index(database_setting(db.memory()));
    db.set_caller(kOperation, statement + 1);
    db.build_index(types.expression, types.file);
  } catch (...) {
    // A reported failure that ends the program leaves the files built
    // before it in place, the name index among them.
    (void)place_name_index(ctx);
    throw;
  }
  const int name_statement = statement;
  place_name_index_or_ask(ctx, name_statement);
  db.select(catalogue::kCatalogueArea);
  db.set_caller(kOperation, name_statement);
  db.set_index(catalogue::kNameIndex.file);
}

}  // namespace tarsel::indexing
