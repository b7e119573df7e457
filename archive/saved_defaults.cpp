/*
 * Turns remembered locations into prompt proposals, tidies what was typed and writes the result to
 * disk. A proposal depends first on the value's type: anything but a text counts as not yet
 * answered and gives a bare drive. Tidying strips the padding that a proposal adds, so the next
 * proposal pads the kept answer again.
 */
#include "archive/saved_defaults.h"

#include "app/catalogue/files.h"
#include "app/catalogue/settings.h"
#include "platform/program_exit.h"
#include "services/tables/failure_end.h"
#include "services/tables/mem_file.h"
#include "util/ascii.h"

namespace tarsel::archive {
namespace {

std::string first_answer_proposal(char drive) {
  // The drive letter and its colon take two of the 30 columns, hence 28 blanks.
  return std::string(1, drive) + ":" + std::string(kLocationWidth - 2, ' ');
}

}  // namespace

std::string fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string propose_archive_location(const tables::Value& defzip, std::string_view database,
                                     std::string_view library) {
  const bool answered = defzip.is_text();
  if (catalogue::is_omnibus(database)) {
    if (!answered) return first_answer_proposal('D');
    // Only the drive survives from the old answer: "D:\OLD" with LIBRARY "GAMES  " gives
    // "D:\GAMES".
    return defzip.as_text().substr(0, 2) + "\\" + std::string(util::trim_right(library));
  }
  if (!answered) return first_answer_proposal('A');
  return fit(defzip.as_text(), kLocationWidth);
}

std::string propose_copy_target(const tables::Value& defwork) {
  if (!defwork.is_text()) return first_answer_proposal('A');
  return fit(defwork.as_text(), kLocationWidth);
}

std::string tidy_location(std::string_view answer) {
  std::string out(util::trim_right(util::upper_ascii(answer)));
  // The blanks have to go first, or padding would hide a trailing backslash. "A:\" becomes "A:",
  // and a lone "\" becomes empty, which ends the loop early.
  for (int i = 0; i < 2 && !out.empty() && out.back() == '\\'; ++i) out.pop_back();
  return out;
}

void save_defaults(Context& ctx, std::string_view operation, int statement) {
  const std::string file(catalogue::file::kDefaults);
  // Each pass writes the file anew; a granted retry falls through to the next pass.
  for (;;) {
    const Status s =
        tables::save_variables(ctx.drives, ctx.db.memory(), file, catalogue::file::kDefaultsPattern);
    if (s.ok()) return;
    tables::FailureReporter* reporter = ctx.db.reporter();
    if (s.kind() == Status::Kind::kDiskFull) {
      // Without a reporter nobody can be asked, so a full disk ends the program just as a refusal
      // does.
      if (reporter && reporter->continue_disk_full(operation, statement)) return;
      throw ProgramExit(1, s.host_reason().empty() ? "disk full writing " + file : s.host_reason());
    }
    if (s.kind() == Status::Kind::kWriteFailed) tables::end_on_write_failure(reporter, operation, statement, file, s);
    if (!reporter || !reporter->retry_open(operation, statement, file, s.code()))
      throw ProgramExit(1, tables::open_end_reason(file, s));
  }
}

std::string memory_text(const Context& ctx, std::string_view name) {
  const tables::Value* v = ctx.db.memory().find(name);
  return v && v->is_text() ? v->as_text() : std::string();
}

std::string field_text_trimmed(const Context& ctx, std::string_view field) {
  const tables::Value v = ctx.db.field(field);
  return v.is_text() ? std::string(util::trim_right(v.as_text())) : std::string();
}

}  // namespace tarsel::archive
