#pragma once
// How much of a file this process's maps of it hold resident, read from
// /proc/self/smaps.
#include <cstdint>
#include <filesystem>

namespace tarsel::testing {

// The kilobytes of `file` resident in this process's maps of it.
std::uint64_t mapped_resident_kb(const std::filesystem::path& file);

}  // namespace tarsel::testing
