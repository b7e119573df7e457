#pragma once
// The memory an index build may take. A build whose keys fit in it sorts
// them in memory, as it always has; a larger one sorts them in runs on disk
// and merges them (see index_runs.h). The budget comes from the memory the
// system has available, capped, and can be set in bytes by the environment
// variable TARSEL_INDEX_MEMORY (a number with an optional K, M or G).
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarsel::tables {

inline constexpr const char* kIndexMemoryVariable = "TARSEL_INDEX_MEMORY";

// The budget that the variable's value gives (nullopt or a malformed value:
// the default, half the memory available, at most kIndexMemoryCap).
inline constexpr std::size_t kIndexMemoryCap = std::size_t{448} << 20;
std::size_t index_memory_budget(std::optional<std::string_view> variable);

// The memory an in-memory build of `records` keys of `width` bytes takes at
// at its peak: the keys with the sort's entries and their scratch copy, or
// with the entries and the sorted index they are written to.
std::size_t in_memory_build_bytes(std::size_t records, std::size_t width);
// The memory of one run of `records` keys in a build through runs: its
// keys, its sorted keys and record numbers, and the sort's entries and their
// scratch copy, all held at once.
std::size_t run_bytes(std::size_t records, std::size_t width);

}  // namespace tarsel::tables
