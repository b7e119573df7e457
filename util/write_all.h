#pragma once
// The write loop of every file Tarsel writes through a descriptor: the
// whole buffer, again after a write that a signal interrupted or that took
// only part of it.
#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace tarsel::util {

// Writes all of `bytes` to `fd`. 0 when written, else the errno value of
// the failed write (ENOSPC for a write that took nothing); `written`, when
// given, receives how many bytes reached the file either way.
int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);
// The same at `offset` of the file (pwrite), not moving its position.
int write_all_at(int fd, std::string_view bytes, off_t offset);

}  // namespace tarsel::util
