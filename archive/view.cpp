// VIEW(zipfile): asks where the archives are, unpacks the product's archive
// into the work directory "$.TMP" below the program directory through the
// child command runner, lists the unpacked files for READFILE to show or
// print, and empties the work directory again.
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
#include "archive/location_prompt.h"
#include "archive/readfile.h"
#include "archive/safe_names.h"
#include "archive/saved_defaults.h"
#include "archive/typed_location.h"
#include "archive/work_directory.h"
#include "platform/host_failure.h"
#include "platform/host_unzip.h"
#include "platform/machine/machine.h"
#include "platform/unpacked_tree.h"
#include "runner/kavimocl.h"
#include "services/screen/achoice.h"

namespace tarsel::archive {
namespace {

namespace setting = catalogue::setting;
using tables::Value;

constexpr int kSaveStatement = 6;

// The text that refuses a program directory other users can write in (or
// that belongs to another user), naming it on the row below.
void refuse_shared_place(Context& ctx, const std::filesystem::path& program_dir) {
  constexpr std::size_t kShown = 70;
  std::string shown = program_dir.string();
  if (shown.size() > kShown) shown = "..." + shown.substr(shown.size() - (kShown - 3));
  ctx.console.say(7, 5, shown);
  ctx.console.say(8, 5, "Press any key.");
  refuse(ctx, 6, 5, kSharedProgramDirectory);
}

// The work directory of the program directory, made when it is missing.
// Nothing when it cannot be made (its host reason is noted for the end of
// the run; no retry mends that, so the program goes on), when something
// else stands at its name (a link, a file), or when the program directory
// is open to other users (said here, naming it): the caller refuses to
// unpack.
std::optional<WorkDirectory> open_work_directory(Context& ctx, bool& refused) {
  const auto program_dir = ctx.drives.resolve_existing(".");
  if (!program_dir) return std::nullopt;
  WorkDirectory::Refusal refusal;
  std::optional<WorkDirectory> work = WorkDirectory::open(*program_dir, &refusal);
  if (refusal.shared_place) {
    refuse_shared_place(ctx, *program_dir);
    refused = true;
  }
  if (!work && refusal.create_error != 0)
    ctx.end_notes.add(platform::host_reason(
        "create", *program_dir / std::string(catalogue::file::kWorkDirectory), refusal.create_error));
  return work;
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

// Whether the current directory is the work directory opened for the view.
bool entered(const Context& ctx, const WorkDirectory& work) {
  const auto current = ctx.drives.resolve_existing(".");
  return current && work.is(*current);
}

// Whether the archive's files, by its listing, fit the unpacking limit and
// the free space of the work directory. An archive whose listing cannot be
// read is left to the unpacking program, which cannot read it either.
bool fits_work_directory(const Context& ctx, const std::string& zipfile, const WorkDirectory& work) {
  const auto unzip = platform::find_host_unzip(ctx.env);
  const auto archive = ctx.drives.resolve_existing(zipfile);
  if (!unzip || !archive) return true;
  const auto size = platform::listed_unpacked_size(*unzip, *archive);
  return !size || platform::fits_unpacking(*size, platform::unpack_limit(ctx.env), work.path());
}

// Runs the unpacking command with the child started in the work directory
// through its checked descriptor (fchdir), whatever its path names by now.
class ChildrenStartIn {
 public:
  ChildrenStartIn(machine::Machine& m, int directory_fd) : machine_(m) { machine_.start_children_in(directory_fd); }
  ~ChildrenStartIn() { machine_.start_children_in(-1); }
  ChildrenStartIn(const ChildrenStartIn&) = delete;
  ChildrenStartIn& operator=(const ChildrenStartIn&) = delete;

 private:
  machine::Machine& machine_;
};

bool unpack_in(Context& ctx, const WorkDirectory& work, const ArchiveServices& services, const std::string& command) {
  const ChildrenStartIn in_work_directory(runner::runner_machine(ctx), work.descriptor());
  return run_command(ctx, services.run_command, kChildKilobytes, command, 6, 5);
}

// Whether what the unpacking wrote, measured on the disk, passes the
// unpacking bounds (bytes and entries), whatever the archive claimed.
bool unpacked_past_bounds(const Context& ctx, const WorkDirectory& work) {
  return platform::past_bounds(platform::tree_usage(work.descriptor()), {}, platform::unpack_bounds(ctx.env));
}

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
  const std::string place = with_home(*location, ctx.env);
  if (!is_quotable_path(place)) {
    refuse(ctx, 7, 1, kUnusablePath);
    return;
  }
  zipfile = place + "\\" + zipfile;

  use_colour(ctx, setting::kNorm);
  con.clear();
  draw_title_screen(ctx);
  con.say(5, 5, "Wait while file collection is UNZIPed.");
  con.console_on = false;

  // Unpacking anywhere but in the work directory could overwrite the
  // catalogue and the program's own files, so without it nothing is unpacked.
  bool refused = false;
  std::optional<WorkDirectory> work = open_work_directory(ctx, refused);
  if (!work || app::cd(ctx.drives, catalogue::file::kWorkDirectory) != 0 || !entered(ctx, *work)) {
    if (!refused) refuse(ctx, 6, 5, kNoWorkDirectory);
    leave_work_directory(ctx, exedir);
    return;
  }
  if (!ctx.files.exists(zipfile)) {
    // An installed user has mapped no drive A:, which is the first proposal.
    if (const auto note = unmapped_drive_note(ctx.drives, place)) con.say(7, 5, *note);
    refuse(ctx, 6, 5, "Sorry, " + zipfile + " could not be found. Press any key.");
    leave_work_directory(ctx, exedir);
    return;
  }
  // Whatever an earlier view left (links into other places included) is
  // gone before the next archive is unpacked.
  if (!work->empty_out()) {
    refuse(ctx, 6, 5, kNoWorkDirectory);
    leave_work_directory(ctx, exedir);
    return;
  }
  if (!fits_work_directory(ctx, zipfile, *work)) {
    refuse(ctx, 6, 5, kArchiveTooLarge);
    leave_work_directory(ctx, exedir);
    return;
  }
  if (!unpack_in(ctx, *work, services, unzip_command(exedir, zipfile))) {
    leave_work_directory(ctx, exedir);
    return;
  }
  // An unpacking stopped at its bounds, or past them, is not listed.
  if (unpacked_past_bounds(ctx, *work)) {
    work->empty_out();
    refuse(ctx, 6, 5, kArchiveTooLarge);
    leave_work_directory(ctx, exedir);
    return;
  }
  pick_files(ctx);
  leave_work_directory(ctx, exedir);
  // Files, links and sub-directories alike: nothing of the archive stays.
  work->empty_out();
  use_colour(ctx, setting::kNorm);
  con.clear();
}

}  // namespace tarsel::archive
