#pragma once
// Opening a file that came from outside (a catalogue disc, a merge batch,
// an archive to copy) for reading. Such a name may hold a FIFO, whose open
// would wait for a writer forever, a device (an endless or a blocking
// one), or a link to a file of the user's. The open never waits, and
// anything but a regular file is refused; a link at the name is followed
// or refused as the caller asks.
#include <filesystem>

namespace tarsel::platform {

enum class LinkRule {
  kFollow,  // a link at the name is read through (to a regular file only)
  kRefuse,  // a link at the name is refused (ELOOP)
};

// Opens `path` with `access` (O_RDONLY or O_RDWR; O_CLOEXEC is added):
// the descriptor of a regular file, in blocking mode, or -1 with errno
// set; EINVAL for a FIFO, device, socket or directory, ELOOP for a link
// under LinkRule::kRefuse.
int open_regular(const std::filesystem::path& path, int access, LinkRule links);

}  // namespace tarsel::platform
