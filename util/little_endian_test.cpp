/*
 * Checks reads and writes at offsets 1 and 3 of a buffer, among others, against byte patterns
 * written out by hand.
 */
#include "util/little_endian.h"

#include <gtest/gtest.h>

namespace tarsel::util {
namespace {

TEST(LittleEndianTest, ReadsLeastSignificantByteFirstAtAnyPosition) {
  const std::string bytes = "\x7F\x34\x12\xEF\xBE\xAD\xDE\x01\x02\x03\x04";
  EXPECT_EQ(get_le16(bytes.data() + 1), 0x1234u);
  EXPECT_EQ(get_le32(bytes.data() + 3), 0xDEADBEEFu);
  EXPECT_EQ(get_le64(bytes.data() + 3), 0x04030201DEADBEEFull);
  // The bytes 34 12 EF are taken from the last down: EF, EF12, EF1234.
  EXPECT_EQ(get_little_endian(bytes.data() + 1, 3), 0xEF1234u);
  EXPECT_EQ(get_little_endian(bytes.data(), 0), 0u);
}

TEST(LittleEndianTest, WritesWhatItReadsBack) {
  std::string bytes(11, '\0');
  put_le16(&bytes[1], 0xBEEF);
  put_le32(&bytes[3], 0x89ABCDEFu);
  // The two writes adjoin, at 1 to 2 and 3 to 6, so neither may spill over.
  EXPECT_EQ(bytes.substr(1, 6), std::string("\xEF\xBE\xEF\xCD\xAB\x89", 6));
  put_le64(&bytes[3], 0x0102030405060708ull);
  EXPECT_EQ(get_le64(&bytes[3]), 0x0102030405060708ull);
  EXPECT_EQ(little_endian_bytes(0x123456, 3), "\x56\x34\x12");
  // 0x1FF needs nine bits; one byte keeps the low eight.
  EXPECT_EQ(little_endian_bytes(0x1FF, 1), "\xFF");
}

}  // namespace
}  // namespace tarsel::util
