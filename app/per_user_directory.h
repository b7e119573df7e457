#pragma once
// The per-user program directory: where Tarsel keeps its indexes, saved
// answers, work directory, reports and conversions when it runs installed,
// or when the directory that holds it cannot be written. Each catalogue
// directory has a sub-directory of its own, so that two discs never share
// indexes or saved answers, below $TARSEL_HOME when set, else below
// $XDG_STATE_HOME/tarsel, else below ~/.local/state/tarsel.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/drives.h"
#include "platform/status.h"

namespace tarsel::app {

// The directory that holds the per-user directories; nullopt when neither
// TARSEL_HOME, XDG_STATE_HOME nor a home directory is known.
std::optional<std::filesystem::path> per_user_base(const platform::EnvLookup& env);

// The sub-directory's name for a catalogue directory: the directory's path
// in readable form, then a 64-bit hash of the whole path, which keeps two
// directories of the same readable form apart ("/media/cdrom/CAT" gives
// "media_cdrom_CAT-" and sixteen hex digits).
std::string per_user_name(const std::filesystem::path& catalogue_dir);
// The name earlier releases gave it: the same readable part and eight hex
// digits of a 32-bit hash.
std::string earlier_per_user_name(const std::filesystem::path& catalogue_dir);

// The file in a sub-directory that names the catalogue directory it
// belongs to (its full host path and a line end).
inline constexpr const char* kCatalogueNameFile = "catalogue-directory";

// Creates `dir` and every missing directory above it with mode 0700. From
// `base` down to `dir`, each level must be a directory of this user (not a
// link, not another user's) that no one else can write; each directory
// above `base` must belong to this user or to root and, when others can
// write it, keep them from renaming what it holds (the sticky bit, as
// /tmp). Otherwise an IoError whose message names the path and the reason.
Status make_private_directory(const std::filesystem::path& base, const std::filesystem::path& dir);

// The per-user directory of `catalogue_dir` below `base`, ready for use: an
// earlier release's directory of that catalogue is renamed to today's name
// when today's is not there yet; it is created and checked as above; and
// its catalogue-name file says it belongs to `catalogue_dir` (written when
// missing). A directory that names another catalogue is refused.
Status prepare_per_user_directory(const std::filesystem::path& base, const std::filesystem::path& catalogue_dir,
                                  std::filesystem::path& dir);

}  // namespace tarsel::app
