#pragma once
// The keys of a direct key (see direct_key.h) for every record of a table,
// made over record ranges on several threads. The keys have one width, so
// each range writes its own stretch of the keys; the records are read
// through the table's map, which is safe from several threads at once.
// The keys are the very bytes that a build reading record by record gives.
//
// The threads only read the table: it must stay open and unchanged while
// this runs.
#include <cstddef>
#include <string>

#include "platform/large_buffer.h"
#include "services/index/direct_key.h"
#include "services/tables/table.h"

namespace tarsel::tables {

struct KeyingOptions {
  std::size_t threads = 1;
  // Each range lets go of the mapped pages of the records it has keyed as
  // it goes, so that a table of gigabytes never stays resident; off when
  // other readers of the same pages follow close behind.
  bool release_behind = true;
};

// The keys of records 1..record_count() in record order, key.width bytes
// each; each range is the first to touch its stretch of them.
platform::LargeBuffer direct_keys_of_records(const DirectKey& key, const Table& table,
                                             const KeyingOptions& options);
// The keys of records from + 1 .. to in record order at `out`.
void direct_keys_of_range(const DirectKey& key, const Table& table, const KeyingOptions& options,
                          std::size_t from, std::size_t to, char* out);

}  // namespace tarsel::tables
