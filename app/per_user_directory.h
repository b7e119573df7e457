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
// in readable form, then a hash of the whole path, which keeps two
// directories of the same readable form apart ("/media/cdrom/CAT" gives
// "media_cdrom_CAT-" and eight hex digits).
std::string per_user_name(const std::filesystem::path& catalogue_dir);

// Creates `dir` and every missing directory above it with mode 0700. The
// result must be a directory of this user (not a link, not another user's),
// else an IoError whose message names the path and the reason.
Status make_private_directory(const std::filesystem::path& dir);

}  // namespace tarsel::app
