#include "services/index/parallel_keys.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "services/tables/pages_behind.h"
#include "services/tables/parallel_parts.h"

namespace tarsel::tables {
namespace {

// The bytes of records a range keys before it lets go of their pages.
constexpr std::size_t kReleaseEvery = std::size_t{8} << 20;

// How many records ahead of the one it keys a range asks memory for the
// bytes of the key's fields, so that it does not wait for them record by
// record (the records are further apart than the processor looks ahead).
constexpr std::uint32_t kFetchAhead = 16;

// Where the bytes of a key's fields lie in a record: the first and last of
// each field.
std::vector<std::size_t> field_ends(const DirectKey& key, const Table& table) {
  std::vector<std::size_t> ends;
  for (const DirectKey::Part& part : key.parts) {
    const DbfField& f = table.fields()[static_cast<std::size_t>(part.field)];
    ends.push_back(static_cast<std::size_t>(f.offset));
    ends.push_back(static_cast<std::size_t>(f.offset) + std::max<std::size_t>(f.length, 1) - 1);
  }
  return ends;
}

}  // namespace

platform::LargeBuffer direct_keys_of_records(const DirectKey& key, const Table& table,
                                             const KeyingOptions& options) {
  const std::size_t count = table.record_count();
  platform::LargeBuffer keys(count * key.width);
  direct_keys_of_range(key, table, options, 0, count, keys.data());
  return keys;
}

void direct_keys_of_range(const DirectKey& key, const Table& table, const KeyingOptions& options,
                          std::size_t first, std::size_t last, char* out) {
  in_parallel_parts(last - first, options.threads, [&](std::size_t, std::size_t part_from, std::size_t part_to) {
    const std::size_t from = first + part_from;
    const std::size_t to = first + part_to;
    // Records from + 1 .. to.
    PagesBehind behind(table, nullptr, nullptr, kReleaseEvery);
    behind.start(static_cast<std::uint32_t>(from + 1));
    const std::vector<std::size_t> ends = field_ends(key, table);
    for (std::size_t i = from; i < to; ++i) {
      const auto recno = static_cast<std::uint32_t>(i + 1);
      if (i + kFetchAhead < to) {
        const char* ahead = table.record_in_map(recno + kFetchAhead).data();
        for (const std::size_t at : ends) __builtin_prefetch(ahead + at);
      }
      write_direct_key(key, table, table.record_in_map(recno), out + (i - first) * key.width);
      if (options.release_behind) behind.read(recno);
    }
    if (options.release_behind && to > from) behind.release_through(static_cast<std::uint32_t>(to));
  });
}

}  // namespace tarsel::tables
