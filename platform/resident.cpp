/*
 * Reads /proc/self/statm once and scales its third number, a page count, to bytes; a failed open,
 * read or parse yields 0.
 */
#include "platform/resident.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tarsel::platform {

std::uint64_t mapped_file_resident_bytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  // One byte stays free for the terminator that sscanf needs.
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  unsigned long long size = 0, resident = 0, shared = 0;
  if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3) return 0;
  return static_cast<std::uint64_t>(shared) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace tarsel::platform
