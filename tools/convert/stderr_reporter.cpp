/*
 * Words the converter's failures as lines on standard error, all of them sent through say(). The
 * retry and continue methods answer false, so nothing is tried again, and fatal() ends by throwing
 * ProgramExit with code 1. The operation and statement passed in are not shown.
 */
#include "tools/convert/stderr_reporter.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>

#include "platform/program_exit.h"
#include "platform/visible_text.h"
#include "services/tables/failure_text.h"

namespace tarsel::convert {

void say(std::string_view text) {
  platform::print_error_line("tarsel-convert", text, platform::process_environment());
}

std::string open_failure_reason(int code) {
  switch (code) {
    case 2:
      return "no such file";
    case 3:
      return "directory not found";
    case 5:
      return "access denied";
    case 13:
      return "damaged";
    default:
      return "error code " + std::to_string(code);
  }
}

std::string create_failure_reason(const std::string& output, int code) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(output, ec)) return "is a directory";
  // "Access denied" also stands for a file system mounted read-only, which
  // no change of permissions mends: the reason is named for what it is.
  fs::path dir = fs::path(output).parent_path();
  // A bare file name lies in the current directory, and statvfs() fails on an empty path.
  if (dir.empty()) dir = ".";
  struct statvfs fs_info {};
  // The directory is asked because the output itself may not exist. When statvfs() fails, the
  // reason for the code stands.
  if (code == 5 && ::statvfs(dir.c_str(), &fs_info) == 0 && (fs_info.f_flag & ST_RDONLY))
    return "read-only file system";
  return open_failure_reason(code);
}

bool StderrReporter::retry_open(std::string_view, int, std::string_view file, int code) {
  // The output is known by its name, which must equal what set_output() stored; any other file is
  // reported under the table's name as typed.
  const std::string reason = file == output_ ? create_failure_reason(output_, code) : open_failure_reason(code);
  if (file == output_) {
    say("cannot create " + output_ + ": " + reason);
  } else {
    say("cannot open " + table_ + ": " + reason);
  }
  return false;
}

bool StderrReporter::retry_printer(std::string_view, int) {
  say("printer not ready");
  return false;
}

bool StderrReporter::continue_disk_full(std::string_view, int) {
  say("cannot write " + output_ + ": disk full");
  return false;
}

void StderrReporter::note_incomplete(std::string_view file, bool old_kept) {
  say(tables::incomplete_file_text(file, old_kept));
}

void StderrReporter::fatal(std::string_view, int, std::string_view text) {
  say(text);
  throw ProgramExit(1, std::string(text));
}

}  // namespace tarsel::convert
