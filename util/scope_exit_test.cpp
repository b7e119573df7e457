/*
 * Counts clean-up runs in a variable captured by reference, which outlives the guard and can be
 * read after it.
 */
#include "util/scope_exit.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace tarsel::util {
namespace {

TEST(ScopeExit, RunsTheCleanUpWhenTheScopeEnds) {
  int runs = 0;
  {
    const ScopeExit guard([&] { ++runs; });
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
}

TEST(ScopeExit, RunsTheCleanUpWhenAnExceptionLeavesTheScope) {
  int runs = 0;
  // The guard lives inside the tested statement, so unwinding destroys it before the count is
  // read.
  EXPECT_THROW(
      {
        const ScopeExit guard([&] { ++runs; });
        throw std::runtime_error("left");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tarsel::util
