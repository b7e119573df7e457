/*
 * Tests how the index memory budget is chosen and how the memory estimates for the two kinds of
 * build relate to each other.
 */
#include "services/index/index_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarsel::tables {
namespace {

TEST(IndexBudget, TheVariableGivesBytesWithAnOptionalUnit) {
  const struct {
    std::string_view value;
    std::size_t bytes;
  } cases[] = {{"1", 1}, {"4096", 4096}, {"64K", 65536}, {"64k", 65536}, {"3M", 3u << 20}, {"1G", 1u << 30}};
  for (const auto& c : cases) EXPECT_EQ(index_memory_budget(c.value), c.bytes) << c.value;
}

TEST(IndexBudget, WithoutAUsableValueTheBudgetIsCapped) {
  const std::size_t fallback = index_memory_budget(std::nullopt);
  EXPECT_GT(fallback, 0u);
  EXPECT_LE(fallback, kIndexMemoryCap);
  // Only the cap is asserted, since the fallback depends on the memory the machine has available
  // at that moment.
  for (std::string_view bad : {"", "0", "abc", "12X", "-5", "99999999999999999999G"})
    EXPECT_LE(index_memory_budget(bad), kIndexMemoryCap) << bad;
}

// For 1000 keys of 40 bytes a sort entry is 24 bytes, so the build counts 1000 * (40 + 24 + 44) =
// 108000 and a run 1000 * (40 + 44 + 48) = 132000.
TEST(IndexBudget, AnInMemoryBuildCountsItsKeysItsIndexAndItsSortBuffers) {
  EXPECT_EQ(in_memory_build_bytes(0, 40), 0u);
  EXPECT_GE(in_memory_build_bytes(1000, 40), 1000u * (40 + 44));
  EXPECT_LT(in_memory_build_bytes(1000, 8), in_memory_build_bytes(1000, 40));
  // A run holds its sorted keys beside the sort's two buffers.
  EXPECT_GE(run_bytes(1000, 40), in_memory_build_bytes(1000, 40) + 1000u * 20);
}

}  // namespace
}  // namespace tarsel::tables
