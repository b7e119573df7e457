/*
 * Chooses the parent directory for a user's files, derives a sub-directory name from a catalogue
 * path, and creates a directory with access for its owner alone. The three public functions share
 * no state; joining the base and the name into one path is left to the caller. Failed system calls
 * come back as a Status with the path, the reason and a DOS error code.
 */
#include "app/per_user_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_error.h"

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

// The 32-bit FNV-1a hash; the product wraps modulo 2^32 by design. Its value becomes part of
// directory names on disk, so a changed hash would no longer lead to the directories already made.
std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

bool readable_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

Status host_failure(const std::string& verb, const fs::path& path, int err) {
  return Status::IoError(verb + " " + path.string() + ": " + std::strerror(err), platform::dos_error_code(err));
}

Status check_private(const fs::path& dir) {
  struct stat st {};
  // lstat looks at the link itself, so a link to a directory fails the next test with ENOTDIR.
  if (::lstat(dir.c_str(), &st) != 0) return host_failure("cannot use", dir, errno);
  if (!S_ISDIR(st.st_mode)) return host_failure("cannot use", dir, ENOTDIR);
  if (st.st_uid != ::geteuid()) return host_failure("cannot use", dir, EPERM);
  return Status::Ok();
}

}  // namespace

std::optional<fs::path> per_user_base(const platform::EnvLookup& env) {
  if (auto own = non_empty(env, "TARSEL_HOME")) return fs::path(*own);
  if (auto state = non_empty(env, "XDG_STATE_HOME")) return fs::path(*state) / "tarsel";
  if (auto home = home_directory(env)) return *home / ".local" / "state" / "tarsel";
  return std::nullopt;
}

std::string per_user_name(const fs::path& catalogue_dir) {
  // The hash covers this whole path, before characters are replaced or cut: "/a/b_c" and "/a_b/c"
  // both read "a_b_c" and differ only in the hash.
  const std::string whole = catalogue_dir.lexically_normal().string();
  std::string readable;
  for (char c : whole) {
    const char shown = readable_char(c) ? c : '_';
    if (readable.empty() && shown == '_') continue;  // no leading separators
    readable += shown;
  }
  while (!readable.empty() && readable.back() == '_') readable.pop_back();
  if (readable.empty()) readable = "root";
  if (readable.size() > kReadableLength) readable.erase(0, readable.size() - kReadableLength);
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(fnv1a(whole)));
  return readable + "-" + hash;
}

Status make_private_directory(const fs::path& dir) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Climbs from the wanted directory to the nearest existing ancestor. symlink_status counts a
  // dangling link as existing, so the climb stops there too.
  for (fs::path p = dir.lexically_normal(); !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent; without this test the climb would not end there.
    if (p == p.parent_path()) break;
  }
  // The list runs from the deepest level upwards, so it is walked backwards to create parents
  // first. EEXIST is accepted because another process may have made the directory meanwhile.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), kPrivateMode) != 0 && errno != EEXIST) return host_failure("cannot create", *it, errno);
  return check_private(dir);
}

}  // namespace tarsel::app
