#include "app/start_up.h"

#include <unistd.h>

#include <cctype>
#include <optional>

#include "app/catalogue/catalogue_directory.h"
#include "app/catalogue/files.h"
#include "app/catalogue/index_files.h"
#include "app/catalogue/main_values.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "app/drives/drive_functions.h"
#include "app/per_user_directory.h"
#include "app/program_path.h"
#include "archive/restore_defaults.h"
#include "indexing/cindex.h"
#include "reports/report_temporaries.h"
#include "platform/program_exit.h"
#include "screens/colour_setting.h"
#include "services/index/index_file.h"
#include "services/tables/mem_file.h"
#include "services/tables/plain_files.h"
#include "services/tables/table.h"
#include "util/ascii.h"

namespace tarsel::app {
namespace {

using tables::Value;
namespace setting = catalogue::setting;
namespace main_value = catalogue::main_value;
namespace fs = std::filesystem;

constexpr std::string_view kOperation = "DBUTILTY";
constexpr std::string_view kMergeWait = "Wait while the full database is assembled...";
constexpr std::string_view kMergeReadOnly = "The catalogue is read-only: MORERECS.DBF is not merged. Press a key.";
// A catalogue that could be written but is reached through a link or has a
// second name is only read, on purpose: two rows.
constexpr std::string_view kMergeLinked = "The catalogue is a link or has a second name, so it is only read:";
constexpr std::string_view kMergeLinkedEnd = "MORERECS.DBF is not merged. Press a key.";
constexpr int kMergeNoteRow = 7;
constexpr std::string_view kMonochromeOption = "/M";

std::string text_of(const tables::Memory& memory, std::string_view name) {
  const Value* v = memory.find(name);
  return v && v->is_text() ? v->as_text() : std::string();
}

tables::PlainFiles plain_files(Context& ctx) { return tables::PlainFiles(ctx.drives, ctx.printer); }

// The records of the table in `area` that the program reads (a table cut
// short or holding more than it counts included).
std::uint32_t record_count_of(Context& ctx, int area) {
  const int current = ctx.db.current_area_number();
  ctx.db.select(area);
  const std::uint32_t count = ctx.db.area().table().record_count();
  ctx.db.select(current);
  return count;
}

// The host directory that a DOS directory path names; the path as given
// when no drive holds it.
std::string host_text(Context& ctx, const std::string& dos_dir) {
  const auto host = ctx.drives.resolve_existing(dos_dir);
  return host ? host->string() : dos_dir;
}

std::string current_place(Context& ctx) { return curdrv(ctx.drives) + "\\" + ctx.drives.current_directory(); }

// Opens a table of the starting directory; when it is not there the
// program ends with a line a user can act on, naming the directory searched.
template <typename Open>
void open_from_starting_directory(Context& ctx, std::string_view file, Open&& open) {
  try {
    open();
  } catch (const ProgramExit& e) {
    if (ctx.drives.resolve_existing(file)) throw;
    throw ProgramExit(e.code(), not_found_text(file, host_text(ctx, current_place(ctx))));
  }
}

bool names_a_drive(std::string_view program_path) {
  return program_path.size() >= 3 && std::isalpha(static_cast<unsigned char>(program_path[0])) &&
         program_path[1] == ':' && program_path[2] == '\\';
}

// The directory that holds the program serves as the program directory
// when the drive layer names it, it can be written, and the program is not
// the installed one.
bool own_directory_usable(Context& ctx, std::string_view program_path, const std::string& dos_dir) {
  if (ctx.home.installed || !names_a_drive(program_path)) return false;
  const auto host = ctx.drives.resolve_existing(dos_dir);
  return host && ::access(host->c_str(), W_OK | X_OK) == 0;
}

struct DosDirectory {
  std::string drive;  // "C:"
  std::string dir;    // "\HOME\ME\.LOCAL\STATE\TARSEL\CAT-1A2B3C4D"
};

// The per-user directory of the catalogue in the starting directory,
// created on first use and named through the drive layer (a free drive
// letter is mapped to the directory above it when no drive holds it).
DosDirectory per_user_program_directory(Context& ctx) {
  const auto base = per_user_base(ctx.env);
  if (!base) throw ProgramExit(1, "no directory for the program's files: set TARSEL_HOME");
  std::error_code ec;
  const fs::path start = ctx.drives.resolve_existing(current_place(ctx)).value_or(fs::path("/"));
  const fs::path catalogue = fs::weakly_canonical(start, ec);
  fs::path own;
  if (Status s = prepare_per_user_directory(*base, ec ? start : catalogue, own); !s.ok())
    throw ProgramExit(1, s.message());
  if (const auto dos = ctx.drives.to_dos(own)) return {dos->substr(0, 2), dos->substr(2)};
  const auto drive = ctx.drives.map_free_drive(*base);
  if (!drive) throw ProgramExit(1, "no free drive letter for " + own.string());
  return {std::string(1, static_cast<char>('A' + *drive)) + ":", "\\" + own.filename().string()};
}

// Where the merge batch is delivered: the program directory, or beside the
// catalogue when the program keeps its files in the per-user directory.
std::string merge_file(Context& ctx, std::string_view file) {
  if (!ctx.home.per_user) return std::string(file);
  return catalogue::catalogue_file(ctx.db.memory(), file);
}

}  // namespace

std::string not_found_text(std::string_view file, const std::string& host_dir) {
  return std::string(file) + " not found in " + host_dir + ": start Tarsel in the directory that holds " +
         std::string(catalogue::kCatalogueTable);
}

bool catalogue_in_current_directory(const platform::Drives& drives) {
  return drives.resolve_existing(catalogue::kCatalogueTable).has_value();
}

void PRODNAME(Context& ctx) {
  ctx.db.set_caller("PRODNAME", 1);
  ctx.db.use(catalogue::kCatalogueTable, catalogue::kCatalogueAlias);
  ctx.db.memory().set(setting::kDatabase, Value::text(std::string(catalogue::kDatabase)));
  ctx.db.memory().set(setting::kTitle, Value::text(std::string(catalogue::kTitle)));
}

void create_public_settings(Context& ctx) {
  for (std::string_view name : catalogue::kPublicSettings) ctx.db.memory().declare_public(name);
  ctx.db.memory().set(setting::kCopyrightNotice, Value::text(std::string(catalogue::kCopyrightNotice)));
}

void open_tables(Context& ctx) {
  ctx.db.select(catalogue::kCatalogueArea);
  open_from_starting_directory(ctx, catalogue::kCatalogueTable, [&] { PRODNAME(ctx); });
  ctx.db.select(catalogue::kTypesArea);
  ctx.db.set_caller(kOperation, 5);
  open_from_starting_directory(ctx, catalogue::kTypesTable, [&] { ctx.db.use(catalogue::kTypesTable); });
  ctx.db.select(catalogue::kCatalogueArea);
}

void note_starting_place(Context& ctx) {
  ctx.db.memory().set(main_value::kStartDrive, Value::text(curdrv(ctx.drives)));
  ctx.db.memory().set(main_value::kStartDir, Value::text("\\" + ctx.drives.current_directory()));
}

void enter_program_directory(Context& ctx, const std::string& program_path) {
  std::string drive = program_drive(program_path);
  std::string dir = program_directory(program_path);
  ctx.home.per_user = !own_directory_usable(ctx, program_path, drive + dir);
  if (ctx.home.per_user) {
    DosDirectory own = per_user_program_directory(ctx);
    drive = std::move(own.drive);
    dir = std::move(own.dir);
  }
  ctx.db.memory().set(main_value::kExeDrive, Value::text(drive));
  ctx.db.memory().set(main_value::kExeDir, Value::text(dir));
  setdrv(ctx.drives, drive);
  cd(ctx.drives, dir);
}

void take_display_option(Context& ctx, const std::vector<std::string>& arguments) {
  const std::string color = arguments.size() > 1 ? util::upper_ascii(arguments[1]) : std::string(" ");
  ctx.db.memory().set(main_value::kColor, Value::text(color));
}

void choose_colours(Context& ctx) {
  const bool monochrome_asked = text_of(ctx.db.memory(), main_value::kColor).starts_with(kMonochromeOption);
  const catalogue::Colours& colours = catalogue::colours(ctx.console.color_display() && !monochrome_asked);
  tables::Memory& memory = ctx.db.memory();
  memory.set(setting::kNorm, Value::text(std::string(colours.norm)));
  memory.set(setting::kHi, Value::text(std::string(colours.hi)));
  memory.set(setting::kReverse, Value::text(std::string(colours.reverse)));
}

void merge_more_records(Context& ctx) {
  tables::PlainFiles files = plain_files(ctx);
  const std::string batch = merge_file(ctx, catalogue::kMergeTable);
  if (!files.exists(batch)) return;
  ctx.console.clear();
  ctx.console.say(5, 5, kMergeWait);
  ctx.console.refresh();
  ctx.db.select(catalogue::kCatalogueArea);
  if (!ctx.db.area().table().writable()) {
    // Nothing of the catalogue is written and the batch stays for a
    // catalogue that can take it.
    if (ctx.db.area().table().kept_from_writing()) {
      ctx.console.say(kMergeNoteRow, 5, kMergeLinked);
      ctx.console.say(kMergeNoteRow + 1, 5, kMergeLinkedEnd);
    } else {
      ctx.console.say(kMergeNoteRow, 5, kMergeReadOnly);
    }
    ctx.console.refresh();
    (void)ctx.console.keyboard().wait_key();
    return;
  }
  ctx.db.set_caller(kOperation, 13);
  // The append returns only once the records and their memos are on the
  // disk (a failure ends the program before this point), so the batch is
  // deleted only when it can no longer be lost. The catalogue's header
  // marks the batch as taken in by the same write that counts its records,
  // so a batch still there at a later start (its deletion failed, or the
  // program was killed before it) is deleted again, never appended again.
  (void)ctx.db.append_batch(batch);
  files.remove(batch);
  files.remove(merge_file(ctx, catalogue::kMergeMemo));
}

bool indexes_need_building(Context& ctx) {
  if (!plain_files(ctx).exists(catalogue::kIndexPresenceFile)) return true;
  // An index that cannot be read, that is not keyed as this program keys
  // it, or that does not hold one entry for every record of its table
  // (records merged or appended after it was built; a table cut short)
  // would hide products from the look-ups or show others.
  auto unusable = [&](const catalogue::IndexDefinition& expected, std::uint32_t records) {
    const auto path = ctx.drives.resolve_existing(expected.file);
    if (!path) return false;  // a missing one meets the open failure when its look-up needs it
    tables::IndexFile index;
    if (!tables::IndexFile::read(*path, index, records).ok()) return true;
    return index.size() != records || index.expression() != expected.expression;
  };
  const std::uint32_t products = record_count_of(ctx, catalogue::kCatalogueArea);
  for (const catalogue::IndexDefinition& index : catalogue::catalogue_indexes())
    if (unusable(index, products)) return true;
  return unusable(catalogue::types_index(text_of(ctx.db.memory(), setting::kDatabase)),
                  record_count_of(ctx, catalogue::kTypesArea));
}

void rebuild_damaged_indexes_next_start(Context& ctx) {
  const auto& damaged = ctx.db.damaged_index();
  if (!damaged || damaged->empty()) return;
  // Without NAME.NTX the next start builds all seven anew.
  ::unlink((damaged->parent_path() / std::string(catalogue::kIndexPresenceFile)).c_str());
}

void ensure_indexes(Context& ctx) {
  if (indexes_need_building(ctx)) indexing::CINDEX(ctx);
  ctx.db.select(catalogue::kCatalogueArea);
  ctx.db.set_caller(kOperation, 16);
  ctx.db.set_index(catalogue::kNameIndex.file);
}

void restore_saved_defaults(Context& ctx) {
  if (!plain_files(ctx).exists(catalogue::file::kDefaults)) return;
  // An unreadable file leaves the defaults unset, as a missing one does.
  (void)archive::restore_saved_answers(ctx.drives, ctx.db.memory(), catalogue::file::kDefaults);
}

void start_up(Context& ctx, const std::vector<std::string>& arguments) {
  create_public_settings(ctx);
  open_tables(ctx);
  note_starting_place(ctx);
  enter_program_directory(ctx, getargv(arguments, 0));
  reports::remove_left_report_temporaries(ctx.drives);
  take_display_option(ctx, arguments);
  ctx.db.set_exact(false);
  choose_colours(ctx);
  merge_more_records(ctx);
  screens::use_colour(ctx, setting::kNorm);
  ensure_indexes(ctx);
  restore_saved_defaults(ctx);
}

}  // namespace tarsel::app
