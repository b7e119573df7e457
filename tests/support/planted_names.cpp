/*
 * Puts a link, a second name or a FIFO at a given path and tells afterwards whether the file
 * outside was changed through it. victim_untouched() needs the kind that was given to plant(),
 * because the kind decides what the victim should look like.
 */
#include "tests/support/planted_names.h"

#include <sys/stat.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace tarsel::testing {

namespace fs = std::filesystem;

std::string_view describe(Planted kind) {
  switch (kind) {
    case Planted::kLinkToFile:
      return "a link to a file outside";
    case Planted::kDanglingLink:
      return "a link to a name outside that does not exist";
    case Planted::kHardLink:
      return "a second name of a file outside";
    case Planted::kFifo:
      return "a FIFO";
  }
  return "?";
}

void plant(Planted kind, const fs::path& name, const fs::path& victim) {
  // Clears what an earlier case left; a missing file is no error, and a link is removed without
  // touching its target. Removing the victim also makes sure that the dangling link really
  // dangles.
  fs::remove(name);
  fs::remove(victim);
  switch (kind) {
    case Planted::kLinkToFile:
      write_file(victim, kVictimBytes);
      fs::create_symlink(victim, name);
      return;
    case Planted::kDanglingLink:
      fs::create_symlink(victim, name);
      return;
    case Planted::kHardLink:
      write_file(victim, kVictimBytes);
      // A hard link needs both paths on the same file system.
      fs::create_hard_link(victim, name);
      return;
    case Planted::kFifo:
      if (::mkfifo(name.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + name.string());
      return;
  }
}

bool victim_untouched(Planted kind, const fs::path& victim) {
  switch (kind) {
    case Planted::kLinkToFile:
    case Planted::kHardLink:
      // symlink_status() does not follow links, so a victim replaced by a link fails even if the
      // bytes agree.
      return fs::is_regular_file(fs::symlink_status(victim)) && read_file(victim) == kVictimBytes;
    case Planted::kDanglingLink:
      return !fs::exists(fs::symlink_status(victim));
    case Planted::kFifo:
      return true;
  }
  return false;
}

bool own_plain_file(const fs::path& name) {
  struct stat st {};
  // lstat() judges the name itself, not a link's target. A hard link looks like any plain file and
  // is told apart only by its link count, which must be 1.
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

}  // namespace tarsel::testing
