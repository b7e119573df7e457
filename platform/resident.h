#pragma once
// How much of the files this process maps is resident in its memory now:
// the pages of mapped files (and shared memory) that its page tables hold,
// from /proc/self/statm. A few microseconds a call.
#include <cstdint>

namespace tarsel::platform {

// 0 when it cannot be read.
std::uint64_t mapped_file_resident_bytes();

}  // namespace tarsel::platform
