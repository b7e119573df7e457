/*
 * Starts one asynchronous build for each expression that is a direct key and hands the finished
 * indexes out by position. builds_ holds one slot per expression, empty where there is no direct
 * key, so its positions match the caller's list.
 */
#include "services/tables/index_presort.h"

#include "services/tables/direct_key.h"

namespace tarsel::tables {
namespace {

IndexFile sorted_direct_keys(const Table& table, const DirectKey& key, const std::string& expression) {
  const std::uint32_t count = table.record_count();
  std::string keys;
  keys.reserve(static_cast<std::size_t>(count) * key.width);
  for (std::uint32_t r = 1; r <= count; ++r) append_direct_key(key, table, table.record_in_map(r), keys);
  return IndexFile::from_keys(expression, key.type, key.width, std::move(keys));
}

}  // namespace

IndexPresort::IndexPresort(const Table& table, const std::vector<std::string>& expressions) : table_(table) {
  for (const std::string& expression : expressions) {
    const std::optional<DirectKey> key = direct_key(expression, table);
    if (!key) {
      builds_.emplace_back();
      continue;
    }
    // The key is copied into the task because the loop's own is gone before the build ends.
    builds_.emplace_back(std::async(std::launch::async, [&table, key = *key, expression] {
      return sorted_direct_keys(table, key, expression);
    }));
  }
}

IndexPresort::~IndexPresort() {
  // Waiting comes first, as a running build still reads the pages released below.
  for (auto& build : builds_)
    if (build && build->valid()) build->wait();
  // Every record was read through the map: its pages are let go of.
  table_.release_records(1, table_.record_count());
}

std::optional<IndexFile> IndexPresort::take(std::size_t i) {
  // get() leaves a future invalid, which is how an index taken before is told.
  if (i >= builds_.size() || !builds_[i] || !builds_[i]->valid()) return std::nullopt;
  return builds_[i]->get();
}

}  // namespace tarsel::tables
