#pragma once
// The scratch index that the type listing and the disk list order their
// products by. Its keys are sorted within a budget of their own, at most
// kScratchIndexMemory (less when the database's budget is less): the pass
// that follows the build holds its own lines and reads, so a listing keeps
// within a quarter of a gigabyte of its own memory at any catalogue size.
// Keys that do not fit go through sorted runs, written byte for byte as
// the in-memory build writes them.
#include <cstddef>
#include <string_view>

#include "services/tables/database.h"

namespace tarsel::reports {

inline constexpr std::size_t kScratchIndexMemory = std::size_t{192} << 20;

// Builds the index `name` on `key` over the selected table and makes it
// active; the database's own budget is given back however the build ends.
void build_scratch_index(tables::Database& db, std::string_view key, std::string_view name);

}  // namespace tarsel::reports
