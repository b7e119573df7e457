// FCOPY(): asks where the product's archive is and where it is to be
// copied, saves both answers in DEFAULT.MEM after each, and has the command
// processor copy the file through the child command runner.
#include <optional>
#include <string>

#include "app/catalogue/settings.h"
#include "app/catalogue/tables.h"
#include "archive/archive_actions.h"
#include "archive/archive_commands.h"
#include "archive/location_prompt.h"
#include "archive/safe_names.h"
#include "archive/saved_defaults.h"
#include "archive/typed_location.h"

namespace tarsel::archive {
namespace {

namespace setting = catalogue::setting;
using tables::Value;

// Asks the question on the memory value `name` with `proposal` in the
// field (Esc keeps the proposal) and keeps the tidied answer; nothing when
// the answer is refused (the value then holds what it held before).
std::optional<std::string> ask_and_keep(Context& ctx, const std::string& question, std::string_view name,
                                        const std::string& proposal) {
  tables::Memory& memory = ctx.db.memory();
  const Value* current = memory.find(name);
  const Value before = current ? *current : Value::logical(false);
  memory.set(name, Value::text(proposal));
  ask_location(ctx, question, name, false);
  const std::string answer = tidy_location(memory_text(ctx, name));
  if (!is_quotable_path(answer)) {
    memory.set(name, before);
    refuse(ctx, 7, 1, kUnusablePath);
    return std::nullopt;
  }
  memory.set(name, Value::text(answer));
  return answer;
}

// Whether the answer `location` can go to the command: its home directory
// (for "~") can be quoted. Otherwise the refusal and a key wait.
bool usable_place(Context& ctx, const std::string& location) {
  if (is_quotable_path(with_home(location, ctx.env))) return true;
  refuse(ctx, 7, 1, kUnusablePath);
  return false;
}

const Value& memory_value(Context& ctx, std::string_view name) {
  static const Value kFalse = Value::logical(false);
  const Value* v = ctx.db.memory().find(name);
  return v ? *v : kFalse;
}

}  // namespace

void FCOPY(Context& ctx) { FCOPY(ctx, ArchiveServices{}); }

void FCOPY(Context& ctx, const ArchiveServices& services) {
  screen::Console& con = ctx.console;
  const std::string zipfile = field_text_trimmed(ctx, catalogue::field::kCatName) + ".ZIP";
  con.clear();
  if (!is_plain_file_name(zipfile)) {
    refuse(ctx, 5, 1, kUnusableName);
    return;
  }
  const std::string source_proposal =
      propose_archive_location(memory_value(ctx, setting::kDefZip), memory_text(ctx, setting::kDatabase),
                               field_text_trimmed(ctx, catalogue::field::kLibrary));
  const auto source =
      ask_and_keep(ctx, "Where is " + zipfile + " located?", setting::kDefZip, source_proposal);
  if (!source) return;
  save_defaults(ctx, "FCOPY", 5);
  const std::string zipfiles = *source + "\\" + zipfile;

  con.clear();
  const std::string target_proposal = propose_copy_target(memory_value(ctx, setting::kDefWork));
  const auto target =
      ask_and_keep(ctx, "Where should " + zipfile + " be copied?", setting::kDefWork, target_proposal);
  if (!target) return;
  save_defaults(ctx, "FCOPY", 11);
  const std::string zipfiled = *target + "\\" + zipfile;
  if (!usable_place(ctx, *source) || !usable_place(ctx, *target)) return;

  run_command_keeping_failure(ctx, services.run_command, kChildKilobytes,
                              copy_command(with_home(zipfiles, ctx.env), with_home(zipfiled, ctx.env)), 7,
                              1);
  con.clear();
}

}  // namespace tarsel::archive
