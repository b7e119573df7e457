/*
 * Settles who owns the tests' files and who runs the program: as root, files handed over change
 * owner and commands get a setpriv prefix, both with the same fixed id; as another user the
 * handing over does nothing and the prefix is empty. Hand files over after writing them, since
 * only what exists at that moment changes owner.
 */
#include "tests/support/unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tarsel::testing {

namespace fs = std::filesystem;

namespace {

void change_owner(const fs::path& p, uid_t owner) {
  // lchown changes a link itself and leaves its target's owner alone; the group gets the owner's
  // number.
  if (::lchown(p.c_str(), owner, owner) != 0) throw std::runtime_error("cannot give away " + p.string());
}

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

bool setpriv_available() { return std::system("command -v setpriv >/dev/null 2>&1") == 0; }

uid_t program_user() { return running_as_root() ? kNobody : ::geteuid(); }

std::string as_program_user() {
  if (!running_as_root()) return "";
  const std::string id = std::to_string(kNobody);
  return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

void hand_to_program_user(const fs::path& path) {
  if (!running_as_root()) return;
  change_owner(path, kNobody);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(path, ec))) return;
  // An error in listing ends the walk quietly, whereas a failed change of owner throws.
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    change_owner(it->path(), kNobody);
}

std::optional<uid_t> other_user(std::string& why) {
  if (running_as_root()) return kOtherUser;
  why = "a second user's files can be made only when the tests run as root";
  return std::nullopt;
}

void own_directory(const fs::path& dir, uid_t owner, mode_t mode) {
  fs::create_directories(dir);
  change_owner(dir, owner);
  if (::chmod(dir.c_str(), mode) != 0) throw std::runtime_error("cannot set the mode of " + dir.string());
}

}  // namespace tarsel::testing
