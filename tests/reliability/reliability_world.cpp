/*
 * Builds a temporary drive C:, runs the whole program on it with scripted keys, and takes
 * fingerprints of directory trees that a test can compare. make_run() wires a new context to the
 * directory, run() drives DBUTILTY and records how it ended, and run_program() puts the typing of
 * the keys between the two. Runs made from one World share its directory, so what one run leaves
 * on disk is there for the next.
 */
#include "tests/reliability/reliability_world.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/dbutilty.h"
#include "platform/machine/machine.h"
#include "platform/program_exit.h"
#include "services/screen/keyboard.h"
#include "tests/support/built_programs.h"
#include "tests/support/test_zip.h"

namespace tarsel::reliability {

fs::path binary_dir() { return testing::built_program(""); }

World::World() {
  fs::create_directories(cat());
  fs::create_directories(zips());
}

// The context lives on the heap, so pointers into it, such as the console's to the printer, still
// hold when the run is returned by value.
ProgramRun World::make_run() const {
  ProgramRun run;
  run.ctx = std::make_unique<Context>();
  Context& ctx = *run.ctx;
  const std::string root = dir_.path().string();
  const std::string prn = printer_file().string();
  const std::string tools = (binary_dir() / "tools" / "command").string();
  // The lambda owns copies of the three paths because ctx.env is used after this function has
  // returned. Other names give nullopt, so the environment of the test process does not leak into
  // the run.
  ctx.env = [root, prn, tools](const std::string& name) -> std::optional<std::string> {
    if (name == "TARSEL_DRIVE_C") return root;
    if (name == "TARSEL_DRIVE_T") return tools;
    if (name == "TARSEL_PRN_FILE") return prn;
    return std::nullopt;
  };
  ctx.drives = platform::Drives::from_environment(ctx.env, cat());
  ctx.printer = platform::Printer::from_environment(ctx.env);
  auto terminal = std::make_unique<platform::HeadlessTerminal>(true);
  // Ownership goes to the context in the next step; this plain pointer is kept for typing keys and
  // is good as long as run.ctx lives.
  run.terminal = terminal.get();
  ctx.terminal = std::move(terminal);
  ctx.console.attach(ctx.terminal.get());
  ctx.console.attach_printer(&ctx.printer);
  run.reporter = std::make_unique<screen::ScreenFailureReporter>(ctx.console);
  ctx.db.set_reporter(run.reporter.get());
  machine::MachineConfig config;
  config.layout.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "COMSPEC=T:\\tarsel-command"};
  ctx.machine = std::make_unique<machine::Machine>(config, ctx.drives);
  return run;
}

// Two exceptions count as an end of the run; others pass on to the caller before the closing steps
// are reached.
void World::run(ProgramRun& run) {
  try {
    app::DBUTILTY(*run.ctx, {"C:\\CAT\\tarsel"});
  } catch (const ProgramExit& e) {
    run.end = ProgramRun::End::kProgramExit;
    run.exit_code = e.code();
    run.exit_message = e.what();
  } catch (const screen::InputExhausted&) {
    run.end = ProgramRun::End::kKeysRanOut;
  }
  // As the program's end does: every table and the alternate file closed.
  run.ctx->db.close_all();
  (void)run.ctx->console.alternate().close();
}

ProgramRun World::run_program(std::string_view keys) const {
  ProgramRun r = make_run();
  r.terminal->type(keys);
  run(r);
  return r;
}

void World::make_archive(const fs::path& zip, const std::map<std::string, std::string>& files) const {
  testing::write_zip(zip, files, dir_.path() / "staging");
}

std::uint64_t hash_bytes(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Bytes are taken as unsigned: a negative char would be sign-extended and flip the upper bits of
  // h.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h ^ bytes.size();
}

// is_regular_file() looks through links here, so a link to a file is listed with the hash of the
// file it points to, unlike in digest_tree().
std::map<std::string, std::uint64_t> hash_tree(const fs::path& dir) {
  std::map<std::string, std::uint64_t> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      out[e.path().lexically_relative(dir).generic_string()] = hash_bytes(testing::read_file(e.path()));
  return out;
}

std::map<std::string, std::string> digest_tree(const fs::path& dir, const std::vector<std::string>& left_out) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(dir).generic_string();
    bool skipped = false;
    // Prefixes are compared as text, not by path component: "CAT/A" leaves out "CAT/AB" too.
    for (const auto& prefix : left_out) skipped = skipped || rel.starts_with(prefix);
    const fs::file_status st = it->symlink_status();
    if (skipped) {
      // What lies below shares the prefix and would be skipped entry by entry; this saves going
      // into the directory at all.
      if (fs::is_directory(st)) it.disable_recursion_pending();
      continue;
    }
    // Permissions are written in decimal: a directory of mode 0755 gives "directory 493".
    if (fs::is_symlink(st))
      out[rel] = "link to " + fs::read_symlink(it->path()).string();
    else if (fs::is_regular_file(st))
      out[rel] = "file " + std::to_string(hash_bytes(testing::read_file(it->path())));
    else if (fs::is_directory(st))
      out[rel] = "directory " + std::to_string(static_cast<int>(st.permissions()));
    else
      out[rel] = "special";
  }
  return out;
}

}  // namespace tarsel::reliability
