#include "archive/work_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue/files.h"

namespace tarsel::archive {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the directory `fd` (without "." and "..").
std::vector<std::string> entries_of(int fd) {
  std::vector<std::string> out;
  const int copy = ::dup(fd);
  if (copy < 0) return out;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return out;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  ::closedir(dir);
  return out;
}

bool is_directory_entry(int fd, const std::string& name) {
  struct stat st {};
  return ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<WorkDirectory> WorkDirectory::open(const std::filesystem::path& program_dir, Refusal* refusal) {
  const int parent = ::open(program_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return std::nullopt;
  struct stat place {};
  if (::fstat(parent, &place) != 0 || place.st_uid != ::geteuid() || (place.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (refusal) refusal->shared_place = true;
    ::close(parent);
    return std::nullopt;
  }
  const std::string name(catalogue::file::kWorkDirectory);
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    if (refusal) refusal->create_error = errno;
    ::close(parent);
    return std::nullopt;
  }
  // O_NOFOLLOW refuses a link at the name, O_DIRECTORY anything else.
  const int fd = ::openat(parent, name.c_str(), kDirectoryFlags);
  ::close(parent);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return WorkDirectory(program_dir / name, fd);
}

WorkDirectory::WorkDirectory(WorkDirectory&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

WorkDirectory::~WorkDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

bool WorkDirectory::is(const std::filesystem::path& host) const {
  struct stat mine {}, theirs {};
  return ::fstat(fd_, &mine) == 0 && ::lstat(host.c_str(), &theirs) == 0 && S_ISDIR(theirs.st_mode) &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

// Walks the tree with one open directory at a time (so that a tree of any
// depth needs no more descriptors): in each directory every entry that is
// not a directory is removed, then the first sub-directory is entered;
// a directory found empty is left through ".." and removed. Entries that
// cannot be removed are remembered per level and passed by.
bool WorkDirectory::empty_out() const {
  int fd = ::dup(fd_);
  if (fd < 0) return false;
  std::vector<std::string> entered;
  std::vector<std::set<std::string>> stuck(1);
  bool whole = true;
  for (;;) {
    std::optional<std::string> sub;
    for (const std::string& name : entries_of(fd)) {
      if (stuck.back().count(name)) continue;
      if (is_directory_entry(fd, name)) {
        if (!sub) sub = name;
      } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
        stuck.back().insert(name);
        whole = false;
      }
    }
    if (sub) {
      // Known to be a directory, not a link: give it back its owner's
      // permissions so that it can be read and emptied; when that fails,
      // the open below fails and the directory counts as stuck.
      [[maybe_unused]] const int given_back = ::fchmodat(fd, sub->c_str(), 0700, 0);
      const int child = ::openat(fd, sub->c_str(), kDirectoryFlags);
      if (child < 0) {
        if (::unlinkat(fd, sub->c_str(), AT_REMOVEDIR) != 0) {
          stuck.back().insert(*sub);
          whole = false;
        }
        continue;
      }
      ::close(fd);
      fd = child;
      entered.push_back(*sub);
      stuck.emplace_back();
      continue;
    }
    if (entered.empty()) break;
    const int parent = ::openat(fd, "..", kDirectoryFlags);
    ::close(fd);
    if (parent < 0) return false;
    fd = parent;
    const std::string name = entered.back();
    entered.pop_back();
    stuck.pop_back();
    if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) {
      stuck.back().insert(name);
      whole = false;
    }
  }
  ::close(fd);
  return whole;
}

}  // namespace tarsel::archive
