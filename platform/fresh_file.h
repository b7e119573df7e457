#pragma once
// Files that Tarsel writes are reached by their own name only. A name in a
// directory that came from outside (a catalogue disc, an archive unpacked
// earlier) may be a symbolic link, a device, a FIFO or a second name of
// another file; writing through it would change a file elsewhere or send
// bytes to a device. These two ways of opening a file for writing never do:
// what stands at the name is replaced as a name, and temporary files are
// created exclusively under names that cannot be guessed.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tarsel::platform {

// Whether the entry at `path` (not followed) is something a write would
// reach through: a link, a device, a FIFO, a socket, or a plain file with
// more than one name. False for a missing entry, a directory and a plain
// file of one name.
bool written_through(const std::filesystem::path& path);

// Opens `path` for writing from empty (`access` is O_WRONLY or O_RDWR): a
// plain file of one name is truncated (a read-only one is refused as
// before); anything written_through() is first removed as a name, then a
// new file is created exclusively, without following a link. A directory
// gives EISDIR. The descriptor, or -1 with errno set.
int open_fresh(const std::filesystem::path& path, int access, mode_t mode);

// Creates a new file beside `target`, named `prefix` followed by six
// random characters (by default "." + the target's name + "."), exclusively
// and without following a link; `temp` receives its path. The file gets
// `mode`. The descriptor, or -1 with errno set.
int create_temporary_beside(const std::filesystem::path& target, std::string& temp, mode_t mode);
int create_temporary_beside(const std::filesystem::path& target, std::string_view prefix, std::string& temp,
                            mode_t mode);

}  // namespace tarsel::platform
