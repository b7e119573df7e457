#pragma once
// What an unpacking wrote into a directory, measured on the disk whatever
// the archive's headers claimed: the bytes of its files and the number of
// its entries (files, directories, links, anything), at any depth, without
// following links. The unpacking program is stopped when either passes its
// bound (TARSEL_UNPACK_LIMIT bytes, TARSEL_UNPACK_FILES entries), and what
// it wrote is cleared.
#include <cstdint>
#include <filesystem>

#include "platform/drives.h"

namespace tarsel::platform {

inline constexpr const char* kUnpackFilesVariable = "TARSEL_UNPACK_FILES";
inline constexpr std::uint64_t kDefaultUnpackFiles = 10000;

struct TreeUsage {
  std::uint64_t bytes = 0;    // sizes of the regular files
  std::uint64_t entries = 0;  // every name below the directory
};

struct UnpackBounds {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// TARSEL_UNPACK_LIMIT (as unpack_limit()) and TARSEL_UNPACK_FILES (a
// number; 10,000 when unset or not a number).
UnpackBounds unpack_bounds(const EnvLookup& env);

// The usage below the directory open as `dir_fd` (not closed), or below
// `dir`. A sub-directory that cannot be opened counts as one entry.
TreeUsage tree_usage(int dir_fd);
TreeUsage tree_usage(const std::filesystem::path& dir);

// Whether what was written since `before` passes the bounds.
bool past_bounds(const TreeUsage& now, const TreeUsage& before, const UnpackBounds& bounds);

}  // namespace tarsel::platform
