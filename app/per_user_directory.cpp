#include "app/per_user_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_error.h"
#include "platform/regular_file.h"

namespace tarsel::app {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateMode = 0700;
// The readable part keeps the end of a long path: the catalogue's own
// directory name is the part a person looks for.
constexpr std::size_t kReadableLength = 48;

// An empty value counts as unset, so the search goes on to the next variable instead of building a
// path from nothing.
std::optional<std::string> non_empty(const platform::EnvLookup& env, const char* name) {
  auto value = env(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<fs::path> home_directory(const platform::EnvLookup& env) {
  if (auto home = non_empty(env, "HOME")) return fs::path(*home);
  // The password entry is only the fallback for an unset or empty HOME. It lies in storage owned
  // by the C library, so the directory is copied into a path at once.
  const struct passwd* pw = ::getpwuid(::getuid());
  if (pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::uint32_t fnv1a32(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool readable_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The path in readable form: other characters as '_', none leading or
// trailing, its last kReadableLength characters.
std::string readable_form(const std::string& whole) {
  std::string readable;
  for (char c : whole) {
    const char shown = readable_char(c) ? c : '_';
    if (readable.empty() && shown == '_') continue;  // no leading separators
    readable += shown;
  }
  while (!readable.empty() && readable.back() == '_') readable.pop_back();
  if (readable.empty()) readable = "root";
  if (readable.size() > kReadableLength) readable.erase(0, readable.size() - kReadableLength);
  return readable;
}

Status host_failure(const std::string& verb, const fs::path& path, int err) {
  return Status::IoError(verb + " " + path.string() + ": " + std::strerror(err), platform::dos_error_code(err));
}

Status refused(const fs::path& path, const std::string& why) {
  return Status::IoError("cannot use " + path.string() + ": " + why, platform::dos_error_code(EACCES));
}

bool others_may_write(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// A level from the base down: a directory of this user's that no one else
// can write.
Status check_own_level(int fd, const fs::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return host_failure("cannot use", path, errno);
  if (st.st_uid != ::geteuid()) return refused(path, "it belongs to another user");
  if (others_may_write(st)) return refused(path, "other users can write in it");
  return Status::Ok();
}

// The directories above the base, as the path really passes through them
// (links resolved): each root's or this user's, and one that others can
// write keeps them from renaming what it holds (sticky, as /tmp).
Status check_levels_above(const fs::path& base) {
  std::error_code ec;
  fs::path level = fs::weakly_canonical(base.parent_path(), ec);
  if (ec) level = base.parent_path();
  for (;; level = level.parent_path()) {
    struct stat st {};
    if (::lstat(level.c_str(), &st) != 0) return host_failure("cannot use", level, errno);
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return refused(level, "it belongs to another user");
    if (others_may_write(st) && (st.st_mode & S_ISVTX) == 0) return refused(level, "other users can write in it");
    if (level == level.parent_path()) return Status::Ok();
  }
}

// Creates the missing directories above `base` (mode 0700).
Status create_levels_above(const fs::path& base) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = base.parent_path(); !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), kPrivateMode) != 0 && errno != EEXIST) return host_failure("cannot create", *it, errno);
  return Status::Ok();
}

// Opens (creating it when missing) the directory `name` inside `parent`
// without following a link; -1 with errno set.
int open_level(int parent, const char* name) {
  if (::mkdirat(parent, name, kPrivateMode) != 0 && errno != EEXIST) return -1;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) errno = ENOTDIR;  // a link is no directory here
  return fd;
}

// The catalogue-name file's bytes for `catalogue_dir`.
std::string catalogue_name_text(const fs::path& catalogue_dir) {
  return catalogue_dir.lexically_normal().string() + "\n";
}

// The catalogue-name file of `dir` holds `text`: read when there, written
// (exclusively, never through a link) when missing.
Status check_catalogue_name(const fs::path& dir, const std::string& text) {
  const fs::path file = dir / kCatalogueNameFile;
  const int fd = platform::open_regular(file, O_RDONLY, platform::LinkRule::kRefuse);
  if (fd < 0 && errno != ENOENT) return host_failure("cannot use", file, errno);
  if (fd < 0) {
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return host_failure("cannot create", file, errno);
    const bool written = ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int err = errno;
    if (::close(out) != 0 || !written) return host_failure("cannot write", file, written ? errno : err);
    return Status::Ok();
  }
  std::string held(text.size() + 1, '\0');
  const ssize_t n = ::read(fd, held.data(), held.size());
  ::close(fd);
  if (n >= 0 && held.substr(0, static_cast<std::size_t>(n)) == text) return Status::Ok();
  std::string other = n > 0 ? held.substr(0, static_cast<std::size_t>(n)) : std::string();
  if (!other.empty() && other.back() == '\n') other.pop_back();
  return refused(dir, "it holds the files of the catalogue directory " + other);
}

}  // namespace

std::optional<fs::path> per_user_base(const platform::EnvLookup& env) {
  if (auto own = non_empty(env, "TARSEL_HOME")) return fs::path(*own);
  if (auto state = non_empty(env, "XDG_STATE_HOME")) return fs::path(*state) / "tarsel";
  if (auto home = home_directory(env)) return *home / ".local" / "state" / "tarsel";
  return std::nullopt;
}

std::string per_user_name(const fs::path& catalogue_dir) {
  const std::string whole = catalogue_dir.lexically_normal().string();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a64(whole)));
  return readable_form(whole) + "-" + hash;
}

std::string earlier_per_user_name(const fs::path& catalogue_dir) {
  const std::string whole = catalogue_dir.lexically_normal().string();
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(fnv1a32(whole)));
  return readable_form(whole) + "-" + hash;
}

Status make_private_directory(const fs::path& base_given, const fs::path& dir_given) {
  const fs::path base = fs::absolute(base_given).lexically_normal();
  const fs::path dir = fs::absolute(dir_given).lexically_normal();
  if (Status s = create_levels_above(base); !s.ok()) return s;
  if (Status s = check_levels_above(base); !s.ok()) return s;
  // From the base down, each level is opened from the one above without
  // following a link and checked through that descriptor.
  const int above = ::open(base.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (above < 0) return host_failure("cannot use", base.parent_path(), errno);
  int fd = open_level(above, base.filename().c_str());
  const int base_error = errno;
  ::close(above);
  if (fd < 0) return host_failure("cannot use", base, base_error);
  fs::path level = base;
  Status s = check_own_level(fd, level);
  for (const fs::path& part : dir.lexically_relative(base)) {
    if (!s.ok() || part == ".") break;
    level /= part;
    const int next = open_level(fd, part.c_str());
    const int err = errno;
    ::close(fd);
    fd = next;
    if (fd < 0) return host_failure("cannot use", level, err);
    s = check_own_level(fd, level);
  }
  ::close(fd);
  return s;
}

Status prepare_per_user_directory(const fs::path& base, const fs::path& catalogue_dir, fs::path& dir) {
  dir = base / per_user_name(catalogue_dir);
  // A directory an earlier release made for this catalogue keeps its
  // indexes and saved answers under today's name.
  std::error_code ec;
  const fs::path earlier = base / earlier_per_user_name(catalogue_dir);
  if (!fs::exists(fs::symlink_status(dir, ec)) && fs::is_directory(fs::symlink_status(earlier, ec)))
    fs::rename(earlier, dir, ec);
  if (Status s = make_private_directory(base, dir); !s.ok()) return s;
  return check_catalogue_name(dir, catalogue_name_text(catalogue_dir));
}

}  // namespace tarsel::app
