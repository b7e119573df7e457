#include "reports/creport.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/catalogue/catalogue_directory.h"
#include "app/catalogue/main_values.h"
#include "app/catalogue/settings.h"
#include "app/title/center.h"
#include "app/title/titlebox.h"
#include "platform/program_exit.h"
#include "reports/ascii_conversion.h"
#include "services/report_output/conversion_line.h"
#include "reports/disk_list_format.h"
#include "services/report_output/control_blanks.h"
#include "reports/disk_list_report.h"
#include "reports/disklist.h"
#include "services/screen/read_fields.h"
#include "services/tables/failure_text.h"
#include "services/tables/plain_files.h"
#include "viewer/dispfile.h"

namespace tarsel::reports {
namespace {

constexpr std::string_view kOperation = "CREPORT";
constexpr std::string_view kTypeListFileName = "TYPELIST.TXT";
constexpr int kEsc = 27;
// Where each action's message stands.
constexpr int kMessageRow = 5;
constexpr int kMessageColumn = 5;

struct MenuLine {
  int row;
  std::string_view text;
};
constexpr std::array<MenuLine, 7> kMenu = {{
    {6, "1  Files, dates, disk#s, and descriptions by type"},
    {7, "2  Files by disk number"},
    {8, "3  Convert to columnar, flat file ASCII form of database"},
    {9, "4  Convert to delimited ASCII form of database"},
    {10, "5  Print \"README\" file for instructions on this directory"},
    {11, "6  Read \"README\" file for instructions on this directory"},
    {13, "R  Return (to previous menu)"},
}};

// The colour text of a public setting (NORM, HI, REVERSE).
std::string colour_of(const Context& ctx, std::string_view setting) {
  // A setting that is missing or not text falls back to the built-in colours, where a name other
  // than HI or REVERSE gets the normal one.
  const tables::Value* v = ctx.db.memory().find(setting);
  if (v && v->is_text()) return v->as_text();
  const catalogue::Colours& c = catalogue::colours(true);
  return std::string(setting == catalogue::setting::kHi        ? c.hi
                     : setting == catalogue::setting::kReverse ? c.reverse
                                                               : c.norm);
}

// A missing or non-text value gives an empty string, which the menu loop treats like R.
std::string memory_text(const Context& ctx, std::string_view name) {
  const tables::Value* v = ctx.db.memory().find(name);
  return v && v->is_text() ? v->as_text() : std::string();
}

// The host directory the reports and conversions go to, on the menu's
// free row 18 (its start cut off when it is long).
constexpr int kPlaceRow = 18;
constexpr std::string_view kPlaceLead = "Files are written to ";

std::string place_line(const Context& ctx) {
  const auto here = ctx.drives.resolve_existing(".");
  if (!here) return {};
  constexpr std::size_t kRoom = 74 - kPlaceLead.size();
  std::string shown = here->string();
  if (shown.size() > kRoom) shown = "..." + shown.substr(shown.size() - (kRoom - 3));
  return std::string(kPlaceLead) + shown;
}

// The output file of a choice (none for the README's two).
std::optional<std::string_view> output_of(char choice) {
  switch (choice) {
    case '1':
      return kTypeListFileName;
    case '2':
      return kDiskListName;
    case '3':
      return kColumnarName;
    case '4':
      return kDelimitedName;
    default:
      return std::nullopt;
  }
}

// What a file at a name is, to tell whether an action put a new one there.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_at(const std::optional<std::filesystem::path>& host) {
  struct stat st {};
  if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

void draw_menu(Context& ctx) {
  screen::Console& console = ctx.console;
  console.clear();
  console.box(0, 0, 24, 79, screen::kDoubleFrame);
  title::TITLEBOX(ctx, 1);
  console.set_color(colour_of(ctx, catalogue::setting::kHi));
  const std::string titler = report_title(ctx.db) + std::string(kMenuTitleSuffix);
  console.say(1, title::centred_column(static_cast<int>(titler.size())), titler);
  console.set_color(colour_of(ctx, catalogue::setting::kNorm));
  for (const MenuLine& line : kMenu) console.say(line.row, 11, line.text);
  console.say(kPlaceRow, 5, place_line(ctx));
}

// The one-character field on a memory value at (row, col), read once.
bool read_letter(Context& ctx, int row, int col, std::string_view name, std::string_view check) {
  // The "!" picture turns the typed letter into upper case, so the checks need to list capitals
  // only. The check names the memory value itself, so it must match the name passed here.
  ctx.console.declare_field(row, col, screen::memory_field(ctx.db.memory(), name, "!", std::string(check)));
  return screen::read_fields(ctx.console, ctx.db);
}

std::string read_selection(Context& ctx) {
  namespace mv = catalogue::main_value;
  // The default has to be stored before the field is read; pressing Enter accepts it and so leaves
  // the menu.
  ctx.db.memory().set(mv::kChoice, tables::Value::text("R"));
  ctx.console.say(15, 5, "Enter selection:");
  ctx.console.keyboard().discard_typeahead();
  read_letter(ctx, 15, 22, mv::kChoice, kSelectionCheck);
  return memory_text(ctx, mv::kChoice);
}

// Esc keeps the answer "L", so it never cancels the action.
void ask_library_question(Context& ctx) {
  // Set anew for each question, so an A given for an earlier action does not become the default.
  ctx.db.memory().set("ANSR", tables::Value::text("L"));
  ctx.console.say(15, 5, kLibraryQuestion);
  read_letter(ctx, 15, 64, "ANSR", kLibraryCheck);
  ctx.console.discard_fields();
  // A sets no filter here and relies on the menu loop having removed the one from the previous
  // action.
  if (memory_text(ctx, "ANSR") == "L") ctx.db.set_filter(kLibraryFilter);
}

// The README comes with the catalogue: it is looked for beside it, also
// when the program keeps its own files in another directory.
std::string readme_path(const Context& ctx) { return catalogue::catalogue_file(ctx.db.memory(), kReadmeFile); }

void show_missing_readme(Context& ctx) {
  ctx.console.clear();
  ctx.console.say(5, 5, kMissingReadme);
  // The wait is what keeps the message on screen, since the menu is redrawn as soon as this
  // returns.
  ctx.db.memory().set("M", tables::Value::number(ctx.console.keyboard().wait_key()));
}

void print_readme(Context& ctx, tables::PlainFiles& files) {
  for (;;) {
    const Status status = files.copy(readme_path(ctx), "PRN");
    if (status.kind() != Status::Kind::kNotReady) return;
    tables::FailureReporter* reporter = ctx.db.reporter();
    if (!reporter || !reporter->retry_printer(kOperation, 30)) throw ProgramExit(1, ctx.printer.not_ready_text());
  }
}

void read_readme(Context& ctx) {
  screen::Console& console = ctx.console;
  console.clear();
  console.set_color(colour_of(ctx, catalogue::setting::kReverse));
  console.say(24, 28, "Press <Esc> key to exit.");
  console.set_color(colour_of(ctx, catalogue::setting::kNorm));
  viewer::DISPFILE(ctx, readme_path(ctx), 0, 0, 23, 79, 1, 23, 31, "\x1B", false, 5, 90);
  console.clear();
}

// A report or conversion that wrote control bytes of fields as blanks says
// how many on its message row, and waits for a key before the menu comes back.
void note_fields_blanked(Context& ctx, std::uint64_t fields) {
  if (fields == 0) return;
  ctx.console.clear_to_end_of_line(kMessageRow, kMessageColumn);
  ctx.console.say(kMessageRow, kMessageColumn, blanked_fields_text(fields) + std::string(tables::kPressAKey));
  (void)ctx.console.keyboard().wait_key();
}

void convert(Context& ctx, ConversionForm form, std::string_view name, int statement) {
  const CreatePath path = [&ctx, name] { return ctx.drives.resolve_for_create(name); };
  ctx.db.set_caller(kOperation, statement);
  const ConversionWritten written = write_conversion(
      ctx.db, form, name, path, FailureSite{ctx.db.reporter(), kOperation, statement}, &ctx.drives.faults());
  note_fields_blanked(ctx, written.fields_blanked);
}

// The actions that ask the library question first: 4, 2 and 3.
void run_catalogue_action(Context& ctx, char choice) {
  ask_library_question(ctx);
  ctx.console.clear();
  switch (choice) {
    case '4':
      ctx.console.say(5, 5, "Copying database to delimited file \"DATABASE.DEL\"");
      convert(ctx, ConversionForm::kDelimited, kDelimitedName, 41);
      break;
    case '2':
      ctx.console.say(5, 5, "Creating report by disk number to file \"DISKLIST.TXT\"");
      note_fields_blanked(ctx, write_disk_list(ctx, kOperation));
      break;
    default:
      ctx.console.say(5, 5, "Creating columnar ASCII format file \"DATABASE.COL\"");
      convert(ctx, ConversionForm::kColumnar, kColumnarName, 40);
      break;
  }
}

void carry_out_choice(Context& ctx, char choice);

// Carries the choice out; a report or conversion that took its name in the
// run is noted, with its host path, for standard error at the end.
void carry_out(Context& ctx, char choice) {
  const auto output = output_of(choice);
  if (!output) return carry_out_choice(ctx, choice);
  const auto host_before = ctx.drives.resolve_for_create(*output);
  const auto before = identity_at(host_before);
  carry_out_choice(ctx, choice);
  const auto host = ctx.drives.resolve_existing(*output);
  const auto after = identity_at(host);
  if (after && after != before) ctx.end_notes.add("wrote " + host->string());
}

void carry_out_choice(Context& ctx, char choice) {
  tables::PlainFiles files(ctx.drives, ctx.printer);
  if (choice == '1') {
    note_fields_blanked(ctx, DISKLIST(ctx));
  } else if (choice == '5' || choice == '6') {
    if (!files.exists(readme_path(ctx)))
      show_missing_readme(ctx);
    else if (choice == '5')
      print_readme(ctx, files);
    else
      read_readme(ctx);
  } else {
    run_catalogue_action(ctx, choice);
  }
}

}  // namespace

void CREPORT(Context& ctx) {
  ctx.db.close_indexes();
  for (;;) {
    draw_menu(ctx);
    const std::string choice = read_selection(ctx);
    // Esc is tested by its key because the choice may still hold another letter. The test for an
    // empty choice also keeps choice[0] below valid.
    if (ctx.console.keyboard().last_key() == kEsc || choice == "R" || choice.empty()) {
      ctx.console.clear();
      ctx.db.memory().erase("ANSR");
      ctx.db.memory().erase("M");
      return;
    }
    carry_out(ctx, choice[0]);
    ctx.db.set_filter("");
  }
}

}  // namespace tarsel::reports
