#include "tools/command/builtins.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/regular_file.h"
#include "platform/machine/dos_files.h"
#include "platform/replacement_file.h"
#include "tools/command/terminal_text.h"
#include "util/ascii.h"

namespace tarsel::command {

namespace fs = std::filesystem;

namespace {

void say_copied(std::FILE* out, int n) { put_line(out, "        " + std::to_string(n) + " file(s) copied"); }

// "DIR\PATTERN" into the directory part (as written) and the last component.
std::pair<std::string, std::string> split_last(std::string_view path) {
  // The separator stays with the directory, so the root and a bare drive keep their meaning:
  // "C:\A.TXT" gives "C:\" and "A.TXT", "C:*.BAT" gives "C:" and "*.BAT".
  const auto cut = path.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, cut + 1)), std::string(path.substr(cut + 1))};
}

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Regular files of `dir` whose names match `pattern`, in name order. Links
// are left out: they are neither copied through nor deleted.
std::vector<fs::path> matching_files(const fs::path& dir, std::string_view pattern) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A directory that cannot be opened gives an empty range here, so the caller sees no matches
  // rather than an exception.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!fs::is_regular_file(e.symlink_status(ec))) continue;
    if (machine::dos_name_matches(pattern, e.path().filename().string())) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The host files a source argument names: one regular file (a link, a
// FIFO or a device at the name is none), or the matches of a wildcard in
// its last component.
std::vector<fs::path> sources_of(const platform::Drives& drives, std::string_view arg) {
  std::error_code ec;
  if (!has_wildcards(arg)) {
    auto host = drives.resolve_existing(arg);
    if (host && fs::is_regular_file(fs::symlink_status(*host, ec))) return {*host};
    if (host && fs::is_directory(*host, ec)) return matching_files(*host, "*.*");
    return {};
  }
  const auto [dir, pattern] = split_last(arg);
  auto host_dir = drives.resolve_existing(dir.empty() ? "." : dir);
  if (!host_dir || !fs::is_directory(*host_dir, ec)) return {};
  return matching_files(*host_dir, pattern);
}

enum class CopyResult { kCopied, kNoSource, kCannotCreate, kDiskFull, kWriteFailed };

// The permission bits of a copy, as cp gives a new file: the source's,
// less the process's umask; never wider than those of a target it
// replaces either, so that a private source never becomes readable to
// others through its copy.
mode_t copy_mode(const struct stat& source, const fs::path& to) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = source.st_mode & 0777 & ~mask;
  struct stat target {};
  if (::lstat(to.c_str(), &target) == 0 && S_ISREG(target.st_mode)) mode &= target.st_mode;
  return mode;
}

CopyResult write_result(int err) { return err == ENOSPC ? CopyResult::kDiskFull : CopyResult::kWriteFailed; }

// Reads `fd` up to `limit` bytes in all and writes them to `out`.
CopyResult copy_stream(int fd, std::uint64_t limit, platform::ReplacementFile& out) {
  char block[65536];
  std::uint64_t copied = 0;
  while (copied < limit) {
    const ssize_t n = ::read(fd, block, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, limit - copied)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CopyResult::kWriteFailed;
    if (n == 0) break;
    if (const int err = out.write(std::string_view(block, static_cast<std::size_t>(n)))) return write_result(err);
    copied += static_cast<std::uint64_t>(n);
  }
  return CopyResult::kCopied;
}

// Copies through a replacement file (platform/replacement_file.h), which
// takes the target's place only when complete and on the disk, so a failed
// copy leaves no partial file and an existing target as it was; a target
// that may not be written is refused as a direct create would refuse it. The source must be a regular
// file reached without a link at its name (a link could publish a file of
// the user's, a FIFO would stall the copy), and no more bytes are copied
// than it held when the copy began, so a file that grows meanwhile cannot
// fill the disk. A link or device at the target's name is replaced, never
// written through. Writes ask `faults` first.
CopyResult copy_bytes(const fs::path& from, const fs::path& to, platform::FileFaults& faults) {
  const int in = platform::open_regular(from, O_RDONLY, platform::LinkRule::kRefuse);
  if (in < 0) return CopyResult::kNoSource;
  struct stat source {};
  platform::ReplacementFile out;
  if (::fstat(in, &source) != 0 || out.create(to, &faults, copy_mode(source, to))) {
    ::close(in);
    return CopyResult::kCannotCreate;
  }
  const CopyResult result = copy_stream(in, static_cast<std::uint64_t>(source.st_size), out);
  ::close(in);
  if (result != CopyResult::kCopied) return result;
  const platform::ReplacementFile::Failure failure = out.commit();
  if (!failure) return CopyResult::kCopied;
  return failure.step == platform::ReplacementFile::Step::kRename ? CopyResult::kCannotCreate
                                                                  : write_result(failure.error);
}

int copy_command(ShellState& state, const std::vector<std::string>& args, std::FILE* out) {
  if (args.empty()) {
    put_line(out, "Required parameter missing");
    say_copied(out, 0);
    return 1;
  }
  const auto sources = sources_of(state.drives, args[0]);
  if (sources.empty()) {
    put_line(out, "File not found - " + util::upper_ascii(args[0]));
    say_copied(out, 0);
    return 1;
  }
  const std::string target = args.size() > 1 ? args[1] : ".";
  std::error_code ec;
  const auto target_host = state.drives.resolve_existing(target);
  const bool into_dir = target_host && fs::is_directory(*target_host, ec);
  int copied = 0;
  for (const auto& src : sources) {
    std::optional<fs::path> dst;
    if (into_dir) {
      dst = *target_host / src.filename();
    } else {
      dst = state.drives.resolve_for_create(target);
    }
    if (!dst) {
      put_line(out, "Invalid path");
      break;
    }
    if (fs::exists(*dst, ec) && fs::equivalent(src, *dst, ec)) {
      put_line(out, "File cannot be copied onto itself");
      continue;
    }
    if (sources.size() > 1) put_line(out, util::upper_ascii(src.filename().string()));
    const CopyResult result = copy_bytes(src, *dst, state.drives.faults());
    if (result == CopyResult::kNoSource) {
      put_line(out, "File not found - " + util::upper_ascii(args[0]));
      break;
    }
    if (result == CopyResult::kDiskFull) {
      put_line(out, "Insufficient disk space");
      break;
    }
    if (result == CopyResult::kWriteFailed) {
      put_line(out, "Write failure - " + util::upper_ascii(target));
      break;
    }
    if (result != CopyResult::kCopied) {
      put_line(out, "File creation error - " + util::upper_ascii(target));
      break;
    }
    ++copied;
    if (!into_dir && sources.size() > 1) break;  // several files into one file: the first only
  }
  say_copied(out, copied);
  return copied > 0 ? 0 : 1;
}

bool confirmed(std::FILE* in, std::FILE* out) {
  put_text(out, "Are you sure (Y/N)?");
  std::fflush(out);
  char line[256];
  if (!std::fgets(line, sizeof line, in)) {
    std::fputc('\n', out);
    return false;
  }
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  std::fputc('\n', out);
  return *p == 'y' || *p == 'Y';
}

int del_command(ShellState& state, const std::vector<std::string>& args, std::FILE* in, std::FILE* out) {
  if (args.empty()) {
    put_line(out, "Required parameter missing");
    return 1;
  }
  std::string arg = args[0];
  std::error_code ec;
  if (!has_wildcards(arg)) {
    if (auto host = state.drives.resolve_existing(arg);
        host && fs::is_directory(fs::symlink_status(*host, ec)))
      arg += "\\*.*";
  }
  auto [dir, pattern] = split_last(arg);
  const bool everything = pattern == "*.*" || pattern == "*";
  auto host_dir = state.drives.resolve_existing(dir.empty() ? "." : dir);
  if (!host_dir || !fs::is_directory(*host_dir, ec)) {
    put_line(out, "Path not found");
    return 1;
  }
  const auto files = matching_files(*host_dir, pattern);
  if (everything && !confirmed(in, out)) return 0;
  if (files.empty()) {
    put_line(out, "File not found");
    return 1;
  }
  int failed = 0;
  for (const auto& f : files) {
    if (!fs::remove(f, ec)) {
      put_line(out, "Access denied - " + util::upper_ascii(f.filename().string()));
      ++failed;
    }
  }
  return failed ? 1 : 0;
}

int echo_command(const std::vector<std::string>& args, std::FILE* out) {
  if (args.empty()) {
    put_line(out, "ECHO is on");
    return 0;
  }
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ' ';
    text += args[i];
  }
  put_line(out, text);
  return 0;
}

std::string drive_and_directory(const platform::Drives& drives, int drive) {
  // Drive 0 is A: drive 2 with directory "GAMES" gives "C:\GAMES".
  std::string out(1, static_cast<char>('A' + drive));
  return out + ":\\" + drives.current_directory(drive);
}

int cd_command(ShellState& state, const std::vector<std::string>& args, std::FILE* out) {
  if (args.empty()) {
    put_line(out, drive_and_directory(state.drives, state.drives.current_drive()));
    return 0;
  }
  const auto& a = args[0];
  if (a.size() == 2 && a[1] == ':') {
    // Setting bit 0x20 turns a capital into a small letter: 'D' gives 'd' and drive 3. Other
    // characters can fall outside 0 to 25, so the range is checked before drive_exists().
    const int drive = (a[0] | 0x20) - 'a';
    if (drive < 0 || drive > 25 || !state.drives.drive_exists(drive)) {
      put_line(out, "Invalid drive specification");
      return 1;
    }
    // "cd d:" shows the directory of that drive; the current drive does not change.
    put_line(out, drive_and_directory(state.drives, drive));
    return 0;
  }
  if (state.drives.change_directory(a) != 0) {
    put_line(out, "Invalid directory");
    return 1;
  }
  return 0;
}

// "cd.." and "cd\x" are read as "cd" with an argument, as DOS does.
std::vector<std::string> split_glued_cd(const std::vector<std::string>& words) {
  const auto& w = words[0];
  // The length test comes first so that w[2] exists. "cd.." becomes "cd" and "..", "CD\GAMES"
  // becomes "cd" and "\GAMES".
  if (w.size() > 2 && (w[0] | 0x20) == 'c' && (w[1] | 0x20) == 'd' && (w[2] == '.' || w[2] == '\\')) {
    std::vector<std::string> out{"cd", w.substr(2)};
    out.insert(out.end(), words.begin() + 1, words.end());
    return out;
  }
  return words;
}

}  // namespace

std::optional<int> run_builtin(ShellState& state, const std::vector<std::string>& given, std::FILE* in,
                               std::FILE* out) {
  const auto words = split_glued_cd(given);
  const auto name = util::upper_ascii(words[0]);
  const std::vector<std::string> args(words.begin() + 1, words.end());
  if (name == "COPY") return copy_command(state, args, out);
  if (name == "DEL" || name == "ERASE") return del_command(state, args, in, out);
  if (name == "ECHO") return echo_command(args, out);
  if (name == "ECHO.") {
    std::fputc('\n', out);
    return 0;
  }
  if (name == "CD" || name == "CHDIR") return cd_command(state, args, out);
  if (name == "EXIT") {
    state.exit_requested = true;
    return 0;
  }
  if (name.size() == 2 && name[1] == ':' && args.empty()) {
    const int drive = name[0] - 'A';
    if (drive < 0 || drive > 25 || !state.drives.drive_exists(drive)) {
      put_line(out, "Invalid drive specification");
      return 1;
    }
    state.drives.select_drive(drive);
    return 0;
  }
  return std::nullopt;
}

}  // namespace tarsel::command
