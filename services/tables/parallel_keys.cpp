/*
 * Makes the keys of a whole table into one buffer, with the records split among threads. Each part
 * works through its range in stretches and, if asked, releases a stretch's pages once its keys are
 * written.
 */
#include "services/tables/parallel_keys.h"

#include <algorithm>
#include <cstdint>

#include "services/tables/parallel_parts.h"

namespace tarsel::tables {
namespace {

// The bytes of records a range keys before it lets go of their pages.
constexpr std::size_t kReleaseEvery = std::size_t{8} << 20;

}  // namespace

platform::LargeBuffer direct_keys_of_records(const DirectKey& key, const Table& table,
                                             const KeyingOptions& options) {
  const std::size_t count = table.record_count();
  platform::LargeBuffer keys(count * key.width);
  const std::size_t record_length = std::max<std::size_t>(1, table.header().record_length);
  // Records of 100 bytes give stretches of 83886. At least 1, or a very long record would leave
  // the loop below standing still.
  const std::size_t stretch = std::max<std::size_t>(1, kReleaseEvery / record_length);
  in_parallel_parts(count, options.threads, [&](std::size_t, std::size_t from, std::size_t to) {
    // Records from + 1 .. to, in stretches.
    for (std::size_t first = from; first < to; first += stretch) {
      const std::size_t last = std::min(to, first + stretch);
      // Record i + 1 has its key at i * key.width, so parts never write to the same bytes.
      for (std::size_t i = first; i < last; ++i)
        write_direct_key(key, table, table.record_in_map(static_cast<std::uint32_t>(i + 1)),
                         keys.data() + i * key.width);
      if (options.release_behind)
        table.release_records(static_cast<std::uint32_t>(first + 1), static_cast<std::uint32_t>(last));
    }
  });
  return keys;
}

}  // namespace tarsel::tables
