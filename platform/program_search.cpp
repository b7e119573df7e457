/*
 * Walks the colon-separated list from left to right and returns the first candidate that is an
 * executable regular file. Directories are compared by what stat() reports, not by spelling, so
 * another path to the working directory is recognised too.
 */
#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::platform {

namespace fs = std::filesystem;

namespace {

// An inode number is unique only within its device, so both must match.
bool same_directory(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> find_on_path(std::string_view name, const std::optional<std::string>& path_list) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::string_view list = path_list ? std::string_view(*path_list) : kDefaultSearchPath;
  struct stat working {};
  const bool know_working = ::stat(".", &working) == 0;
  std::size_t start = 0;
  // With <= a trailing empty entry still gets its turn: for "/a:" start goes 0, 3, 4 and the loop
  // ends.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view dir = list.substr(start, end - start);
    struct stat entry {};
    const bool working_directory =
        know_working && ::stat(std::string(dir).c_str(), &entry) == 0 && same_directory(entry, working);
    if (!dir.empty() && dir.front() == '/' && !working_directory) {
      const fs::path candidate = fs::path(dir) / name;
      if (executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace tarsel::platform
