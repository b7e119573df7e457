#include "services/tables/parallel_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace tarsel::tables {
namespace {

// Every item is in exactly one part, the parts in order and as near equal
// as can be; with more parts than items some parts are empty.
TEST(ParallelPartsTest, PartsCoverEveryItemOnce) {
  for (std::size_t n : {0u, 1u, 5u, 100u})
    for (std::size_t parts : {1u, 3u, 8u}) {
      std::vector<std::atomic<int>> seen(n);
      std::vector<std::size_t> sizes(parts);
      in_parallel_parts(n, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
        EXPECT_EQ(from, part_start(n, parts, part));
        EXPECT_EQ(to, part_start(n, parts, part + 1));
        sizes[part] = to - from;
        for (std::size_t i = from; i < to; ++i) ++seen[i];
      });
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << n << " items, " << parts << " parts";
      const auto [fewest, most] = std::minmax_element(sizes.begin(), sizes.end());
      EXPECT_LE(*most - *fewest, 1u) << n << " items, " << parts << " parts";
    }
}

// A part that throws ends no other part early; the caller gets the failure.
TEST(ParallelPartsTest, AFailedPartIsPassedOnOnceEveryPartHasEnded) {
  std::atomic<int> ended = 0;
  EXPECT_THROW(in_parallel_parts(80, 8,
                                 [&](std::size_t part, std::size_t, std::size_t) {
                                   ++ended;
                                   if (part == 2) throw std::runtime_error("part 2");
                                 }),
               std::runtime_error);
  EXPECT_EQ(ended, 8);
}

}  // namespace
}  // namespace tarsel::tables
