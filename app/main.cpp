// tarsel: the catalogue browser's entry point. Builds the run's context on
// the real terminal, runs DBUTILTY, and on every way out closes the tables
// and the alternate file and gives the terminal back.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dbutilty.h"
#include "app/program_path.h"
#include "app/start_up.h"
#include "app/catalogue/tables.h"
#include "platform/program_exit.h"
#include "platform/terminal_capability.h"
#include "platform/terminal_linux.h"
#include "platform/visible_text.h"
#include "services/context.h"
#include "services/screen/screen_failure_reporter.h"
#include "services/tables/failure_text.h"
#include "services/index/index_budget.h"

namespace {

using namespace tarsel;

// Every line on standard error names the program; the texts in it (names
// of the disc's files and fields among them) show their control bytes.
constexpr std::string_view kProgram = "tarsel";

struct RunEnd {
  int code = 0;
  std::string why;  // for an end that is not the user's own choice
};

RunEnd run(Context& ctx, const std::vector<std::string>& arguments) {
  try {
    app::DBUTILTY(ctx, arguments);
  } catch (const ProgramExit& e) {
    return {e.code(), e.code() != 0 ? e.what() : ""};
  }
}

// Closes the tables and the alternate file, which is put in place when it
// is whole, and gives the terminal back. An alternate file dropped because
// a write failed (here or after a yes to go on) is noted on standard error,
// where the line stays readable after the program's screen is gone.
void close_everything(Context& ctx) {
  ctx.db.close_all();
  screen::AlternateFile& alternate = ctx.console.alternate();
  const bool open = alternate.is_open();
  (void)alternate.close();
  ctx.terminal.reset();  // the terminal as it was before the program started
  if (open && alternate.dropped()) {
    const std::string note = tables::incomplete_file_text(alternate.name(), alternate.old_kept());
    platform::print_error_line(kProgram, note, ctx.env);
  }
}

void print_end_notes(const Context& ctx) {
  for (const std::string& line : ctx.end_notes.lines()) platform::print_error_line(kProgram, line, ctx.env);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto answer = app::answer_without_starting(words)) {
    if (answer->to_standard_error) {
      // The line names the word typed; its control bytes are shown.
      const std::string_view line = std::string_view(answer->text).substr(0, answer->text.find_last_not_of('\n') + 1);
      std::string shown = platform::visible(line, platform::visible_form_for(platform::process_environment()));
      shown += '\n';
      std::fwrite(shown.data(), 1, shown.size(), stderr);
    } else {
      std::fwrite(answer->text.data(), 1, answer->text.size(), stdout);
    }
    return answer->exit_code;
  }
  Context ctx;
  ctx.env = platform::process_environment();
  if (const auto refusal = platform::unusable_terminal(ctx.env("TERM"))) {
    platform::print_error_line(kProgram, *refusal, ctx.env);
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  ctx.drives = platform::Drives::from_environment(ctx.env, cwd);
  // Write failures asked for from outside, as the command processor takes
  // them: how the failure texts are shown on a real terminal.
  if (const auto rules = ctx.env(platform::kFailWritesVariable))
    if (auto faults = platform::FileFaults::from_environment_value(*rules)) ctx.drives.faults() = *faults;
  ctx.db.set_index_memory(tables::index_memory_budget(ctx.env(tables::kIndexMemoryVariable)));
  // Started where there is no catalogue at all: the line a user can act on,
  // before the screen is taken. An open that fails for another reason (a
  // permission, a device not ready) is asked about on the screen with its
  // retry.
  if (!app::catalogue_in_current_directory(ctx.drives)) {
    platform::print_error_line(kProgram, app::not_found_text(catalogue::kCatalogueTable, cwd.string()), ctx.env);
    return 1;
  }
  ctx.printer = platform::Printer::from_environment(ctx.env);
  ctx.terminal = platform::LinuxTerminal::open(ctx.env);
  if (!ctx.terminal) {
    platform::print_error_line(kProgram, "standard input and output must be a terminal", ctx.env);
    return 1;
  }
  ctx.console.attach(ctx.terminal.get());
  ctx.console.attach_printer(&ctx.printer);
  screen::ScreenFailureReporter reporter(ctx.console);
  ctx.db.set_reporter(&reporter);
  const auto program = app::started_program(argc > 0 ? argv[0] : "", ctx.env("PATH"), cwd);
  ctx.home.installed = app::runs_installed(std::filesystem::read_symlink("/proc/self/exe", ec));
  int code = 1;
  try {
    const RunEnd end = run(ctx, app::program_arguments(ctx.drives, program, words));
    close_everything(ctx);
    // The failure line on row 0 went with the program's screen; it stays
    // readable on the terminal the program gives back.
    print_end_notes(ctx);
    if (!end.why.empty()) platform::print_error_line(kProgram, end.why, ctx.env);
    code = end.code;
  } catch (const std::exception& e) {
    close_everything(ctx);
    print_end_notes(ctx);
    platform::print_error_line(kProgram, e.what(), ctx.env);
  }
  // Ended by SIGINT, SIGTERM or SIGHUP: now that the files are in place,
  // the process ends by the signal, as its parent expects.
  platform::LinuxTerminal::end_by_end_signal();
  return code;
}
