/*
 * Runs a parsed command line stage by stage. For each stage the line runner chooses the input and
 * output streams, has the stage run as a built-in or else as a host program, and hands a temporary
 * file on as the next stage's input. The stages run one after another, so a stage starts only when
 * the one before has finished writing. The drives, the last exit code and the exit request live in
 * one shell state that outlasts the line, and the interactive loop reads and runs lines until that
 * request or the end of input.
 */
#include "tools/command/command_processor.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/fresh_file.h"
#include "platform/machine/child_report.h"
#include "tools/command/builtins.h"
#include "tools/command/command_line.h"
#include "tools/command/external_program.h"
#include "tools/command/terminal_text.h"

namespace tarsel::command {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// The file an output redirection writes, never reached through a link,
// a device or a FIFO at its name: ">" replaces what stands there as a name,
// ">>" appends only to a plain file of one name.
std::FILE* open_redirection(const std::filesystem::path& host, bool append) {
  if (!append) {
    const int fd = platform::open_fresh(host, O_WRONLY, 0666);
    return fd < 0 ? nullptr : ::fdopen(fd, "wb");
  }
  if (platform::written_through(host)) return nullptr;
  // O_NOFOLLOW makes the open fail if a link stands at the name by now, after the check above.
  // O_CLOEXEC keeps this descriptor out of started programs, which get their streams as
  // duplicates.
  const int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd < 0 ? nullptr : ::fdopen(fd, "ab");
}

std::string file_contents(std::FILE* f) {
  std::string bytes;
  // The stream stands at its end after the writing, and C requires a repositioning between writing
  // and reading.
  std::rewind(f);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  return bytes;
}

// Info-ZIP's unzip reads what follows the archive as member names, while
// the DOS form puts "-o" after it: options go first.
std::vector<std::string> options_first(const std::vector<std::string>& args) {
  // Two passes keep the order within each group: {"A:\G.ZIP", "-o"} becomes {"-o", "A:\G.ZIP"}.
  std::vector<std::string> out;
  for (const auto& a : args)
    if (!a.empty() && a[0] == '-') out.push_back(a);
  for (const auto& a : args)
    if (a.empty() || a[0] != '-') out.push_back(a);
  return out;
}

}  // namespace

std::string CommandProcessor::prompt() const {
  const int drive = state_.drives.current_drive();
  // Drive 3 in the directory WORK gives "D:\WORK>"; the backslash is added here, so the root shows
  // as "D:\>".
  return std::string(1, static_cast<char>('A' + drive)) + ":\\" + state_.drives.current_directory(drive) +
         ">";
}

int CommandProcessor::run_stage(const std::vector<std::string>& words, std::FILE* in, std::FILE* out,
                                std::FILE* err) {
  // Built-ins come first and return here, so they hide host programs of the same name and are not
  // reported. words[0] exists because the parser yields no stage without words.
  if (auto rc = run_builtin(state_, words, in, out)) return *rc;
  const auto program = find_program(state_, words[0]);
  if (!program) {
    put_line(out, "Bad command or file name");
    return 1;
  }
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (program->filename() == "unzip") args = options_first(args);
  const int rc = run_program(state_, *program, args, in, out, err);
  if (rc < 0) {
    put_line(out, "Bad command or file name");
    return 1;
  }
  machine::report_inner_exit(state_.report_path, rc);
  return rc;
}

void CommandProcessor::run_line(std::string_view line, std::FILE* in, std::FILE* out, std::FILE* err) {
  const auto parsed = parse_command_line(line);
  if (!parsed.ok()) {
    put_line(out, parsed.error);
    return;
  }
  OwnedFile piped;  // the previous stage's output
  for (std::size_t i = 0; i < parsed.stages.size() && !state_.exit_requested; ++i) {
    const auto& stage = parsed.stages[i];
    const bool last = i + 1 == parsed.stages.size();
    // Only the first stage has no pipe behind it and reads the caller's input; a "<" below takes
    // precedence over both.
    std::FILE* stage_in = piped ? piped.get() : in;
    OwnedFile opened_in, opened_out, next_pipe;
    if (stage.input) {
      const auto device = platform::Drives::device_of(*stage.input);
      if (device == platform::Device::kNul) {
        opened_in.reset(std::fopen("/dev/null", "rb"));
      } else if (auto host = state_.drives.resolve_existing(*stage.input)) {
        opened_in.reset(std::fopen(host->c_str(), "rb"));
      }
      if (!opened_in) {
        put_line(out, "File not found");
        return;
      }
      stage_in = opened_in.get();
    }
    std::FILE* stage_out = out;
    bool to_printer = false;
    if (stage.output) {
      const auto device = platform::Drives::device_of(stage.output->target);
      if (device == platform::Device::kNul) {
        opened_out.reset(std::fopen("/dev/null", "wb"));
      } else if (device == platform::Device::kPrn) {
        // The output is collected first, so the printer gets the stage's bytes in one write once
        // it has ended.
        opened_out.reset(std::tmpfile());
        to_printer = true;
      } else if (auto host = state_.drives.resolve_for_create(stage.output->target)) {
        opened_out.reset(open_redirection(*host, stage.output->append));
      }
      if (!opened_out) {
        put_line(out, "File creation error");
        return;
      }
      stage_out = opened_out.get();
    } else if (!last) {
      next_pipe.reset(std::tmpfile());
      if (!next_pipe) return;
      stage_out = next_pipe.get();
    }
    // Without this empty file `piped` would be null after "echo y >F | del *.*", and the second
    // stage would read the caller's input.
    if (!last && stage.output) next_pipe.reset(std::tmpfile());  // the next stage reads nothing
    state_.last_exit_code = run_stage(stage.words, stage_in, stage_out, err);
    std::fflush(stage_out);
    if (to_printer) {
      const auto bytes = file_contents(stage_out);
      auto st = state_.printer.write(bytes);
      if (st.ok()) st = state_.printer.end_job();
      if (!st.ok()) put_line(err, "Not ready error writing device PRN");
    }
    // The next stage reads from the stream's position, and a started program from the descriptor's
    // offset; both must be back at the start.
    if (next_pipe) std::rewind(next_pipe.get());
    piped = std::move(next_pipe);
  }
}

void CommandProcessor::interactive(std::FILE* in, std::FILE* out, std::FILE* err) {
  std::string line;
  while (!state_.exit_requested) {
    put_text(out, prompt());
    std::fflush(out);
    line.clear();
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    // A last line without a newline is still run, and the check after it ends the loop.
    if (c == EOF && line.empty()) {
      std::fputc('\n', out);
      return;
    }
    run_line(line, in, out, err);
    if (c == EOF) return;
  }
}

}  // namespace tarsel::command
