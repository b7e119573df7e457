#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace tarsel::platform {
namespace {

// Buffers from the heap and mapped ones (a huge page and more), of either
// kind of pages, alike: the bytes start as zeros and can all be written; a
// move hands them over.
TEST(LargeBufferTest, StartsAsZerosAndMovesItsBytes) {
  for (const LargeBuffer::Pages pages : {LargeBuffer::Pages::kOrdinary, LargeBuffer::Pages::kHuge})
    for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{5} << 20}) {
      LargeBuffer buffer(bytes, pages);
      ASSERT_EQ(buffer.size(), bytes);
      EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + bytes, [](char c) { return c == 0; })) << bytes;
      std::fill(buffer.data(), buffer.data() + bytes, 'x');
      const char* const data = buffer.data();
      LargeBuffer taken = std::move(buffer);
      EXPECT_EQ(taken.data(), data);
      EXPECT_EQ(taken.size(), bytes);
      EXPECT_EQ(buffer.data(), nullptr);  // a moved-from buffer is empty
      EXPECT_EQ(taken.data()[bytes - 1], 'x');
      LargeBuffer other(16);
      other = std::move(taken);
      EXPECT_EQ(other.data(), data);
    }
  EXPECT_EQ(LargeBuffer(0).size(), 0u);
}

}  // namespace
}  // namespace tarsel::platform
