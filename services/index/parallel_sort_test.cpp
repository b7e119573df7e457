#include "services/index/parallel_sort.h"

#include <gtest/gtest.h>

#include <random>

namespace tarsel::tables {
namespace {

struct Entry {
  std::uint8_t key;
  std::uint32_t made;  // the order of making
};

// Keys of few values, so that most are equal to others: on any number of
// threads the entries come out as a stable sort puts them.
TEST(ParallelSortTest, OrdersAsAStableSortOnAnyNumberOfThreads) {
  const auto less = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  for (std::size_t n : {0u, 1u, 2u, 3u, 7u, 1000u, 4099u}) {
    std::mt19937 random(static_cast<unsigned>(n));
    std::vector<Entry> made(n);
    for (std::size_t i = 0; i < n; ++i)
      made[i] = {static_cast<std::uint8_t>(random() % 4), static_cast<std::uint32_t>(i)};
    std::vector<Entry> expected = made;
    std::stable_sort(expected.begin(), expected.end(), less);
    for (std::size_t threads : {1u, 2u, 3u, 8u}) {
      const EntryBuffer<Entry> sorted =
          parallel_sort<Entry>(n, threads, less, [&](std::size_t from, std::size_t to, Entry* part, Entry*) {
            std::copy(made.begin() + static_cast<std::ptrdiff_t>(from),
                      made.begin() + static_cast<std::ptrdiff_t>(to), part);
            std::stable_sort(part, part + (to - from), less);
          });
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(sorted[i].made, expected[i].made)
            << n << " entries, " << threads << " threads, entry " << i;
    }
  }
}

}  // namespace
}  // namespace tarsel::tables
