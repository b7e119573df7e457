/*
 * Finds the host's unzip and judges by size whether an archive may be unpacked. The program found
 * is run to list the archive, the total is read from its summary line, and that total is held
 * against the limit and the free space. These are separate calls, and the caller carries each
 * result to the next; nullopt marks a result that could not be had.
 */
#include "platform/host_unzip.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/program_search.h"
#include "util/ascii.h"
#include "util/byte_size.h"

extern char** environ;

namespace tarsel::platform {

namespace fs = std::filesystem;

namespace {

bool executable_file(const fs::path& p) {
  std::error_code ec;
  return p.is_absolute() && fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// What a program writes on its standard output, up to `limit` bytes; the
// program's exit status, or -1 when it could not be run.
int run_for_output(const std::vector<std::string>& argv_strings, std::string& output, std::size_t limit) {
  int pipe_fds[2];
  // Close-on-exec keeps the child from inheriting the raw pipe ends; the duplicate made as its
  // descriptor 1 does not carry the flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copies = argv_strings;
  std::vector<char*> argv;
  for (auto& s : copies) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return -1;
  }
  char buffer[4096];
  // End of file arrives only because the parent closed its own writing end above; otherwise this
  // loop would wait forever.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output past the limit is still read but dropped, so the child does not block on a full pipe.
    if (output.size() < limit) output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "3 files, 1234 bytes uncompressed, 567 bytes compressed:  54.0%".
std::optional<std::uint64_t> total_of_summary(const std::string& line) {
  const auto files = line.find(" file");
  const auto bytes = line.find(" bytes uncompressed");
  if (files == std::string::npos || bytes == std::string::npos) return std::nullopt;
  // In "3 files, 1234 bytes uncompressed" the comma is at 7 and " bytes" at 13, so the 4
  // characters from 9 on, "1234", are taken.
  const auto comma = line.rfind(", ", bytes);
  if (comma == std::string::npos || comma < files) return std::nullopt;
  const std::string digits = line.substr(comma + 2, bytes - comma - 2);
  // Any number of 19 digits fits into 64 bits, so the conversion below cannot overflow.
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::strtoull(digits.c_str(), nullptr, 10);
}

}  // namespace

bool names_unzip(std::string_view word) {
  const auto cut = word.find_last_of("\\/:");
  std::string base = util::lower_ascii(cut == std::string_view::npos ? word : word.substr(cut + 1));
  if (base.ends_with(".com") || base.ends_with(".exe")) base.resize(base.size() - 4);
  return base == "unzip";
}

std::optional<fs::path> find_host_unzip(const EnvLookup& env) {
  // A variable that is set decides alone: if it names no executable file, PATH is not tried.
  if (auto named = env(kUnzipVariable); named && !named->empty())
    return executable_file(*named) ? std::optional<fs::path>(*named) : std::nullopt;
  return find_on_path("unzip", env("PATH"));
}

std::uint64_t unpack_limit(const EnvLookup& env) {
  const auto text = env(kUnpackLimitVariable);
  if (!text || text->empty()) return kDefaultUnpackLimit;
  return util::byte_size(*text).value_or(kDefaultUnpackLimit);
}

std::optional<std::uint64_t> listed_unpacked_size(const fs::path& unzip, const fs::path& archive) {
  std::string output;
  const int status = run_for_output({unzip.string(), "-Zt", archive.string()}, output, 1 << 16);
  // Exit status 1 is accepted only together with this message; any other nonzero status means no
  // size.
  if (status == 1 && output.find("Empty zipfile") != std::string::npos) return 0;
  if (status != 0) return std::nullopt;
  return total_of_summary(output);
}

std::optional<std::uint64_t> free_bytes(const fs::path& dir) {
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

bool fits_unpacking(std::uint64_t size, std::uint64_t limit, const fs::path& dir) {
  if (size > limit) return false;
  const auto free = free_bytes(dir);
  // The margin is compared first because the subtraction is unsigned: 50 MiB free less 64 MiB
  // would wrap to a huge number. With 100 MiB free, up to 36 MiB fit.
  return free && *free >= kFreeSpaceMargin && size <= *free - kFreeSpaceMargin;
}

}  // namespace tarsel::platform
