#include "services/index/index_presort.h"

#include <algorithm>
#include <numeric>

#include "platform/cores.h"
#include "services/index/direct_key.h"
#include "services/index/parallel_keys.h"
#include "services/index/index_budget.h"
#include "services/tables/parallel_parts.h"

namespace tarsel::tables {
namespace {

IndexFile sorted_direct_keys(const Table& table, const DirectKey& key, const std::string& expression,
                             std::size_t threads) {
  // The builds side by side read the same records: the pages are let go of
  // once all of them are done.
  const platform::LargeBuffer keys = direct_keys_of_records(key, table, KeyingOptions{threads, false});
  return IndexFile::from_keys(expression, key.type, key.width, std::string_view(keys.data(), keys.size()),
                              threads);
}

}  // namespace

std::vector<std::size_t> IndexPresort::threads_of_builds(const std::vector<std::size_t>& widths,
                                                         std::size_t cores) {
  const std::size_t n = widths.size();
  if (n == 0) return {};
  const std::size_t each = std::max<std::size_t>(1, cores / n);
  std::vector<std::size_t> threads(n, each);
  // The cores left over (fewer than the builds) go to the widest keys,
  // whose sorts take longest.
  std::vector<std::size_t> widest(n);
  std::iota(widest.begin(), widest.end(), 0);
  std::stable_sort(widest.begin(), widest.end(),
                   [&](std::size_t a, std::size_t b) { return widths[a] > widths[b]; });
  for (std::size_t i = 0; each * n + i < cores; ++i) ++threads[widest[i]];
  return threads;
}

IndexPresort::IndexPresort(const Table& table, const std::vector<std::string>& expressions, std::size_t budget)
    : table_(table) {
  std::vector<std::optional<DirectKey>> keys;
  std::vector<std::size_t> widths;
  std::size_t memory = 0;
  for (const std::string& expression : expressions) {
    keys.push_back(direct_key(expression, table));
    if (keys.back()) widths.push_back(keys.back()->width);
    if (keys.back()) memory += in_memory_build_bytes(table.record_count(), keys.back()->width);
  }
  if (memory > budget) {
    builds_.resize(expressions.size());
    return;
  }
  const std::vector<std::size_t> threads = threads_of_builds(widths, platform::usable_cores());
  std::size_t build = 0;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    if (!keys[i]) {
      builds_.emplace_back();
      continue;
    }
    const std::size_t worth = threads_worth(table.record_count(), threads[build++]);
    builds_.emplace_back(
        std::async(std::launch::async, [&table, key = *keys[i], expression = expressions[i], worth] {
          return sorted_direct_keys(table, key, expression, worth);
        }));
  }
}

IndexPresort::~IndexPresort() {
  for (auto& build : builds_)
    if (build && build->valid()) build->wait();
  // Every record was read through the map: its pages are let go of.
  table_.release_records(1, table_.record_count());
}

std::optional<IndexFile> IndexPresort::take(std::size_t i) {
  if (i >= builds_.size() || !builds_[i] || !builds_[i]->valid()) return std::nullopt;
  return builds_[i]->get();
}

}  // namespace tarsel::tables
