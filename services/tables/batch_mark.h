#pragma once
// The mark of a batch of records delivered to be appended once (the
// start-up's merge): a 64-bit FNV-1a hash of its table file and its memo
// file, never 0. The table that takes the batch in stores the mark in its
// header with the new record count (DbfHeader::appended_batch), so a batch
// found again after its records were counted in (its deletion failed, or
// the program was killed before it) is known as appended already.
#include <cstdint>

#include "services/tables/table.h"

namespace tarsel::tables {

std::uint64_t batch_mark(const Table& batch);

}  // namespace tarsel::tables
