#include "archive/readfile.h"

#include "archive/location_prompt.h"
#include "archive/safe_names.h"
#include "platform/program_exit.h"
#include "services/screen/achoice.h"
#include "services/screen/key_codes.h"
#include "viewer/dispfile.h"

namespace tarsel::archive {
namespace {

constexpr int kNormalAttribute = 23;  // white on blue
constexpr int kBarAttribute = 31;     // bright white on blue
constexpr int kHorizontalStep = 5;
constexpr int kMaxLineWidth = 90;

// The file of list line n: its full name as the directory gave it, so that
// a name longer than the 12 columns of the list still opens.
std::string file_of(const ArchiveListing& listing, int n) {
  const tables::Array& names = listing.names.as_array();
  if (n < 1 || static_cast<std::size_t>(n) > names.size() || !names[n - 1].is_text()) return std::string();
  return names[static_cast<std::size_t>(n - 1)].as_text();
}

// A plain file of the current directory named without drive, path or
// wildcard: anything else would name another file than the one listed.
bool is_listed_plain_file(Context& ctx, const std::string& file) {
  return !file.empty() && is_plain_file_name(file) && ctx.files.exists(file);
}

void show_file(Context& ctx, const std::string& file) {
  screen::Console& con = ctx.console;
  const tables::Value saved = con.save_screen();
  use_colour(ctx, "REVERSE");
  con.clear_to_end_of_screen(24, 0);
  con.say(24, 12, kViewerHelp);
  use_colour(ctx, "NORM");
  if (is_listed_plain_file(ctx, file))
    viewer::DISPFILE(ctx, file, 0, 0, 23, 79, 1, kNormalAttribute, kBarAttribute, "\x1b", false,
                     kHorizontalStep, kMaxLineWidth);
  con.clear_to_end_of_screen(24, 0);
  con.restore_screen(saved);
}

void print_file(Context& ctx, const std::string& file) {
  if (!is_listed_plain_file(ctx, file)) return;
  for (;;) {
    const Status s = ctx.files.copy(file, "PRN");
    if (s.kind() != Status::Kind::kNotReady) return;
    tables::FailureReporter* reporter = ctx.db.reporter();
    if (!reporter || !reporter->retry_printer("READFILE", 4)) throw ProgramExit(1, ctx.printer.not_ready_text());
  }
}

}  // namespace

int READFILE(Context& ctx, const ArchiveListing& listing, int mode, int n, int /*row*/) {
  if (mode < screen::kAchoiceException) return screen::kAchoiceContinue;
  switch (ctx.console.keyboard().last_key()) {
    case screen::key::kEnter:
      show_file(ctx, file_of(listing, n));
      return screen::kAchoiceContinue;
    case 'P':
    case 'p':
      print_file(ctx, file_of(listing, n));
      return screen::kAchoiceContinue;
    case screen::key::kEsc:
      ctx.console.keyboard().put("\x1b");
      return screen::kAchoiceAbort;
    default:
      return screen::kAchoiceContinue;
  }
}

}  // namespace tarsel::archive
