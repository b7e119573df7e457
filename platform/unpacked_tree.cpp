/*
 * Adds up the file sizes and names of a directory tree through open descriptors, and compares the
 * growth between two such totals with bounds taken from the environment. Both tree_usage() forms
 * lead to add_usage(), which recurses and adds into one shared TreeUsage. A caller measures before
 * and after a change and gives both results to past_bounds(). What cannot be opened or examined is
 * passed over without an error.
 */
#include "platform/unpacked_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_unzip.h"

namespace tarsel::platform {
namespace {

// Directories nested deeper than this are counted, not entered: an
// archive cannot make them deeper than its names are long.
constexpr int kDeepest = 256;

void add_usage(int dir_fd, int depth, TreeUsage& usage) {
  // fdopendir() takes over its descriptor, so the walk reads a duplicate and `dir_fd` stays usable
  // for fstatat() and openat(). The two share one read position, hence the rewind in tree_usage().
  const int fd = ::dup(dir_fd);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ++usage.entries;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) usage.bytes += static_cast<std::uint64_t>(st.st_size);
    if (!S_ISDIR(st.st_mode) || depth >= kDeepest) continue;
    // O_NOFOLLOW makes the open fail if the name became a link after fstatat().
    const int sub = ::openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    add_usage(sub, depth + 1, usage);
    ::close(sub);
  }
  ::closedir(dir);
}

std::uint64_t entry_bound(const EnvLookup& env) {
  const auto text = env(kUnpackFilesVariable);
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos)
    return kDefaultUnpackFiles;
  // strtoull() reports overflow through errno but does not clear it on success.
  errno = 0;
  const unsigned long long n = std::strtoull(text->c_str(), nullptr, 10);
  return errno == 0 ? static_cast<std::uint64_t>(n) : kDefaultUnpackFiles;
}

}  // namespace

UnpackBounds unpack_bounds(const EnvLookup& env) { return {unpack_limit(env), entry_bound(env)}; }

TreeUsage tree_usage(int dir_fd) {
  TreeUsage usage;
  ::lseek(dir_fd, 0, SEEK_SET);
  add_usage(dir_fd, 0, usage);
  return usage;
}

TreeUsage tree_usage(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  const TreeUsage usage = tree_usage(fd);
  ::close(fd);
  return usage;
}

bool past_bounds(const TreeUsage& now, const TreeUsage& before, const UnpackBounds& bounds) {
  // A total that shrank counts as no growth: 300 after 500 gives 0, not a wrapped huge number.
  const std::uint64_t bytes = now.bytes > before.bytes ? now.bytes - before.bytes : 0;
  const std::uint64_t entries = now.entries > before.entries ? now.entries - before.entries : 0;
  return bytes > bounds.bytes || entries > bounds.entries;
}

}  // namespace tarsel::platform
