// VIEW(zipfile): asks where the archives are, unpacks the product's archive
// into the work directory "$.TMP" below the program directory through the
// child command runner, lists the unpacked files for READFILE to show or
// print, and empties the work directory again.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/files.h"
#include "app/catalogue/main_values.h"
#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "app/drives/drive_functions.h"
#include "app/title/center.h"
#include "archive/archive_actions.h"
#include "archive/archive_commands.h"
#include "archive/archive_listing.h"
#include "archive/isdir.h"
#include "archive/location_prompt.h"
#include "archive/readfile.h"
#include "archive/safe_names.h"
#include "archive/saved_defaults.h"
#include "platform/dos_error.h"
#include "platform/host_failure.h"
#include "platform/program_exit.h"
#include "services/screen/achoice.h"

namespace tarsel::archive {
namespace {

namespace setting = catalogue::setting;
using tables::Value;

constexpr int kSaveStatement = 6;
constexpr int kWorkDirectoryStatement = 10;

// Creates the work directory when it is missing. One that cannot be created
// is reported as a file that cannot be opened, with its retry; the refusal
// ends the program with the host's reason. Something else in its place is
// refused by the caller.
void make_work_directory(Context& ctx, const std::string& work) {
  while (!ISDIR(ctx, work) && app::md(ctx.drives, work) != 0) {
    const int err = errno;
    if (ctx.drives.resolve_existing(work)) return;
    const auto host = ctx.drives.resolve_for_create(work);
    tables::FailureReporter* reporter = ctx.db.reporter();
    if (reporter && reporter->retry_open("VIEW", kWorkDirectoryStatement, work, platform::dos_error_code(err)))
      continue;
    throw ProgramExit(1, platform::host_reason("create", host.value_or(std::filesystem::path(work)), err));
  }
}

// Removes every symbolic link below the current directory (the work
// directory). A link that an earlier archive left there would let the next
// unpacking write through it to the place it names, outside the work
// directory.
void remove_links_in_work_directory(const Context& ctx) {
  namespace fs = std::filesystem;
  const auto work = ctx.drives.resolve_existing(".");
  if (!work) return;
  std::error_code ec;
  std::vector<fs::path> links;
  for (auto it = fs::recursive_directory_iterator(*work, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_symlink(ec)) links.push_back(it->path());
  for (const auto& link : links) fs::remove(link, ec);
}

// The framed screen with the title line centred on row 0, in NORM.
void draw_title_screen(Context& ctx) {
  screen::Console& con = ctx.console;
  con.frame(0, 0, 24, 79, true);
  use_colour(ctx, setting::kHi);
  const std::string heading = memory_text(ctx, setting::kTitle) + memory_text(ctx, setting::kCopyrightNotice);
  con.say(0, title::centred_column(static_cast<int>(heading.size()), 39), " " + heading + " ");
  use_colour(ctx, setting::kNorm);
}

// Asks for the archive location; the tidied answer, or nothing after Esc
// or a refused answer (DEFZIP then keeps what it held before).
std::optional<std::string> ask_archive_location(Context& ctx, const std::string& zipfile) {
  tables::Memory& memory = ctx.db.memory();
  const Value* current = memory.find(setting::kDefZip);
  const Value before = current ? *current : Value::logical(false);
  const std::string proposal = propose_archive_location(before, memory_text(ctx, setting::kDatabase),
                                                        field_text_trimmed(ctx, catalogue::field::kLibrary));
  memory.set(setting::kDefZip, Value::text(fit(proposal, kLocationWidth)));
  if (!ask_location(ctx, "Where is " + zipfile + " located?", setting::kDefZip, true)) {
    ctx.console.clear();
    return std::nullopt;
  }
  const std::string location = tidy_location(memory_text(ctx, setting::kDefZip));
  if (!is_quotable_path(location)) {
    memory.set(setting::kDefZip, before);
    refuse(ctx, 7, 1, kUnusablePath);
    return std::nullopt;
  }
  memory.set(setting::kDefZip, Value::text(location));
  return location;
}

void leave_work_directory(Context& ctx, const std::string& exedir) { app::cd(ctx.drives, exedir); }

// The list screen and the pick list over the unpacked files.
void pick_files(Context& ctx) {
  screen::Console& con = ctx.console;
  con.clear();
  const ArchiveListing listing = list_work_directory(ctx);
  draw_title_screen(ctx);
  use_colour(ctx, setting::kReverse);
  con.say(2, 2, "Filename    File Size     Date");
  use_colour(ctx, setting::kHi);
  con.say(3, 2, std::string(31, '='));
  con.say(2, 40, "Highlight file with cursor control");
  con.say(3, 40, "keys. Then press <Enter> to view");
  con.say(4, 40, "file or <P> to print file to LPT1.");
  use_colour(ctx, setting::kNorm);
  screen::AchoiceOptions options;
  options.handler = [&ctx, &listing](int mode, int n, int row) {
    return READFILE(ctx, listing, mode, n, row);
  };
  screen::ACHOICE(con, 4, 2, 23, 31, listing.lines.as_array(), options);
}

}  // namespace

void VIEW(Context& ctx, std::string& zipfile) { VIEW(ctx, zipfile, ArchiveServices{}); }

void VIEW(Context& ctx, std::string& zipfile, const ArchiveServices& services) {
  screen::Console& con = ctx.console;
  con.clear();
  if (!is_plain_file_name(zipfile)) {
    refuse(ctx, 5, 1, kUnusableName);
    return;
  }
  // The unpacking program is named by its path in the program directory,
  // quoted; a name that cannot be quoted is not run.
  const std::string exedir = memory_text(ctx, catalogue::main_value::kExeDir);
  if (!is_quotable_path(exedir)) {
    refuse(ctx, 5, 1, kUnusableProgramDirectory);
    return;
  }
  const std::optional<std::string> location = ask_archive_location(ctx, zipfile);
  if (!location) return;
  save_defaults(ctx, "VIEW", kSaveStatement);
  zipfile = *location + "\\" + zipfile;

  use_colour(ctx, setting::kNorm);
  con.clear();
  draw_title_screen(ctx);
  con.say(5, 5, "Wait while file collection is UNZIPed.");
  con.console_on = false;

  const std::string work(catalogue::file::kWorkDirectory);
  make_work_directory(ctx, work);
  // Unpacking anywhere but in the work directory could overwrite the
  // catalogue and the program's own files, so without it nothing is unpacked.
  if (app::cd(ctx.drives, work) != 0) {
    refuse(ctx, 6, 5, kNoWorkDirectory);
    leave_work_directory(ctx, exedir);
    return;
  }
  if (!ctx.files.exists(zipfile)) {
    refuse(ctx, 6, 5, "Sorry, " + zipfile + " could not be found. Press any key.");
    leave_work_directory(ctx, exedir);
    return;
  }
  remove_links_in_work_directory(ctx);
  if (!run_command(ctx, services.run_command, kChildKilobytes, unzip_command(exedir, zipfile), 6, 5)) {
    leave_work_directory(ctx, exedir);
    return;
  }
  pick_files(ctx);
  leave_work_directory(ctx, exedir);
  run_command(ctx, services.run_command, 0, kEmptyWorkCommand, 6, 5);
  use_colour(ctx, setting::kNorm);
  con.clear();
}

}  // namespace tarsel::archive
