#pragma once
// The world of the reliability tests: drive C: a temporary directory with
// the program directory C:\CAT (catalogue, program, indexes, saved answers)
// and an archive directory C:\ZIPS; the command processor stand-in on T:;
// PRN a file beside them. A run is the whole program (DBUTILTY) on a
// headless terminal with scripted keys and the screen failure reporter, so
// failures show on row 0 as the user would see them. Every run ends: the
// program ends (ProgramExit), or the script runs out (InputExhausted).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_terminal.h"
#include "services/context.h"
#include "services/screen/screen_failure_reporter.h"
#include "tests/support/temp_dir.h"

namespace tarsel::reliability {

namespace fs = std::filesystem;

// A run of the program and how it ended.
struct ProgramRun {
  std::unique_ptr<Context> ctx;
  std::unique_ptr<screen::ScreenFailureReporter> reporter;
  platform::HeadlessTerminal* terminal = nullptr;

  enum class End { kNotRun, kProgramExit, kKeysRanOut };
  End end = End::kNotRun;
  int exit_code = -1;
  std::string exit_message;
};

class World {
 public:
  World();
  const fs::path& root() const { return dir_.path(); }
  fs::path cat() const { return dir_.path() / "CAT"; }
  fs::path zips() const { return dir_.path() / "ZIPS"; }
  fs::path printer_file() const { return dir_.path() / "printer.out"; }

  // A fresh context as at program start (current directory C:\CAT).
  ProgramRun make_run() const;
  // Starts the program with `keys` typed and runs it until it ends.
  ProgramRun run_program(std::string_view keys) const;
  // Runs DBUTILTY in a prepared run (keys already queued).
  static void run(ProgramRun& run);

  // An archive `zip` holding `files` (made with the host's zip).
  void make_archive(const fs::path& zip, const std::map<std::string, std::string>& files) const;

 private:
  testing::TempDir dir_;
};

// Every plain file under `dir` (relative path with '/') and a hash of its bytes.
std::map<std::string, std::uint64_t> hash_tree(const fs::path& dir);
std::uint64_t hash_bytes(std::string_view bytes);
// Every entry under `dir` as the user would find it changed: a plain
// file's hash, a link's target, a directory's permissions, a FIFO or
// device as such; links are not followed. Entries whose relative path
// starts with one of `left_out` are not listed (nor what is below them).
std::map<std::string, std::string> digest_tree(const fs::path& dir, const std::vector<std::string>& left_out);

// The directory holding the built programs.
fs::path binary_dir();

}  // namespace tarsel::reliability
