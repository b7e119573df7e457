#pragma once
// DOS-style drives, per-drive current directories and case-insensitive file
// names on a Linux host. Every file access of the system resolves its DOS
// path through this class.
//
// Drive C: is the host's root directory. Any letter can be mapped to a host
// directory with TARSEL_DRIVE_<letter>=/host/dir (C: too); an unmapped
// letter is a drive that does not exist. At start the current drive is C:
// and its current directory is the host's working directory (when that lies
// under another mapped drive's root, that drive is current instead). A host
// name holding a backslash cannot be part of a DOS path (it would be split
// there and its ".." applied): no drive names a path through it, and a
// working directory below one becomes the root of the last free drive.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_faults.h"

namespace tarsel::platform {

enum class Device { kNone, kNul, kPrn };

// Looks an environment variable up; returns nullopt when unset. Injected so
// that tests can give a drive map without touching the process environment.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvLookup process_environment();

class Drives {
 public:
  // Drives from the environment (TARSEL_DRIVE_A ... TARSEL_DRIVE_Z) and the
  // host's current working directory.
  static Drives from_environment(const EnvLookup& env, const std::filesystem::path& host_cwd);

  // Drive numbers count from 0 (A). current_drive() is DOS function 19h,
  // select_drive() function 0Eh: a number that names no drive changes nothing.
  int current_drive() const;
  void select_drive(int drive);
  bool drive_exists(int drive) const;
  std::optional<std::filesystem::path> drive_root(int drive) const;

  // The current directory of a drive (the current one when drive < 0) in DOS
  // form without drive and leading backslash, each component spelled as it
  // is on disk ("" for the root), as DOS function 47h gives it.
  std::string current_directory(int drive = -1) const;

  // DOS function 3Bh / 39h: 0 on success, -1 when refused.
  int change_directory(std::string_view dos_path);
  int make_directory(std::string_view dos_path);

  // Host path of an existing file or directory named by a DOS path (drive
  // letter, backslashes or slashes, relative to the drive's current
  // directory). Each component matches exactly, else without regard to case
  // (exact match wins, else the first in byte order).
  std::optional<std::filesystem::path> resolve_existing(std::string_view dos_path) const;
  // Host path at which a file of this DOS name is to be created: an existing
  // entry that matches without regard to case keeps its name (it is then
  // replaced); otherwise the last component is used as given. nullopt when
  // the directory part does not exist or the drive is unknown.
  std::optional<std::filesystem::path> resolve_for_create(std::string_view dos_path) const;

  // NUL and PRN in any case, with or without a colon or extension.
  static Device device_of(std::string_view dos_path);

  // DOS form of a host path, when it lies on a mapped drive: "C:\HOME\ME".
  // Components keep their host spelling.
  std::optional<std::string> to_dos(const std::filesystem::path& host) const;

  // Maps the last letter that names no drive yet (Z: first, never A: to C:)
  // to `root`, so that a host directory outside every mapped drive can be
  // named; the drive number, or nullopt when every letter is taken.
  std::optional<int> map_free_drive(const std::filesystem::path& root);

  // Serialises the map and the current directories for a child process
  // (the command processor stand-in) and reads them back there. The value is
  // "1;<current letter>" followed by ";<letter>=<host root>,<directory>" for
  // each mapped drive, with '%', ';', ',', '=', blanks and bytes outside
  // printable ASCII written as %XX. nullopt for anything malformed.
  std::string to_environment_value() const;
  static std::optional<Drives> from_environment_value(std::string_view value);

  // The write failures a test has injected (none unless one did); every
  // write path of the system asks them before it writes.
  FileFaults& faults() const { return faults_; }

 private:
  // A DOS path split into its drive and components, with "." and ".."
  // applied (".." at the root stays at the root, as DOS does).
  struct DosPath {
    int drive = 0;
    std::vector<std::string> parts;
  };
  std::optional<DosPath> parse(std::string_view dos_path) const;
  // Host names of the first `count` components, each matched in turn.
  std::optional<std::vector<std::string>> match_all(int drive, const std::vector<std::string>& parts,
                                                    std::size_t count) const;
  std::filesystem::path host_path(int drive, const std::vector<std::string>& names) const;
  void place_working_directory(const std::filesystem::path& cwd);

  struct Drive {
    std::optional<std::filesystem::path> root;  // host directory of the drive root
    std::string cwd;                            // DOS form, no leading backslash
  };
  Drive drives_[26];
  int current_ = 2;
  mutable FileFaults faults_;
};

}  // namespace tarsel::platform
