/*
 * Builds stored fields byte by byte with le(), decodes them and compares the values or their text,
 * including the limits where a timestamp stops being readable. Tables of cases cover the display
 * form of the field types and the sorting of number texts into numbers, blanks and other text.
 */
#include "services/tables/binary_fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "services/tables/number_text.h"

namespace tarsel::tables {
namespace {

// Writes the lowest byte first, whatever the byte order of the host: le(0x0102, 2) is 02 01.
std::string le(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

TEST(BinaryFields, IntegerAndCurrencyAreLittleEndianAndSigned) {
  // -42 becomes 0xFFFFFFD6, stored as D6 FF FF FF, so the decoder has to restore the sign.
  EXPECT_EQ(integer_field(le(static_cast<std::uint32_t>(-42), 4)), -42);
  EXPECT_EQ(integer_field(le(0x7FFFFFFF, 4)), 2147483647);
  std::string text;
  append_currency(currency_field(le(static_cast<std::uint64_t>(-123400), 8)), text);
  EXPECT_EQ(text, "-12.3400");
  text.clear();
  // Five ten-thousandths: without zero padding of the fraction this would read 0.5.
  append_currency(5, text);
  EXPECT_EQ(text, "0.0005");
}

TEST(BinaryFields, DoubleIsTheStoredBits) {
  std::uint64_t bits = 0;
  const double d = -3.25;
  std::memcpy(&bits, &d, sizeof d);
  EXPECT_EQ(double_field(le(bits, 8)), -3.25);
}

TEST(BinaryFields, TimestampIsAJulianDayAndMilliseconds) {
  std::string text;
  // 5 h 6 min 7 s is 18367 seconds, stored as 18367000 milliseconds.
  append_timestamp(timestamp_field(le(2459278, 4) + le((5 * 3600 + 6 * 60 + 7) * 1000, 4)), text);
  EXPECT_EQ(text, "2021-03-04 05:06:07");
  text.clear();
  append_timestamp(timestamp_field(le(2451545, 4) + le(1500, 4)), text);
  EXPECT_EQ(text, "2000-01-01 00:00:01.500");
  // Eight zero bytes are a blank timestamp, which still counts as readable.
  EXPECT_TRUE(timestamp_field(std::string(8, '\0')).date.blank());
  EXPECT_TRUE(timestamp_field(std::string(8, '\0')).readable);
  // 90000000 ms is 25 hours; a day has 86400000.
  EXPECT_FALSE(timestamp_field(le(2451545, 4) + le(90000000, 4)).readable);  // past midnight
  EXPECT_FALSE(timestamp_field(le(99, 4) + le(0, 4)).readable);              // before year 1
}

TEST(BinaryFields, ConversionsShowThemAsClassicFields) {
  struct Case {
    char type;
    int decimals;
    char shown;
    int length, shown_decimals;
  };
  constexpr Case kCases[] = {{'I', 0, 'N', 11, 0}, {'Y', 4, 'N', 20, 4}, {'B', 2, 'N', 20, 2},
                             {'T', 0, 'D', 8, 0},  {'C', 0, 'C', 8, 0}};
  for (const auto& c : kCases) {
    // The stored length is 8 in all rows, so the C row expects its 8 back unchanged while the
    // binary types get their display lengths.
    DbfField f{"F", c.type, 8, c.decimals, 1};
    const DbfField shown = display_field(f);
    EXPECT_EQ(shown.type, c.shown) << c.type;
    EXPECT_EQ(shown.length, c.length) << c.type;
    EXPECT_EQ(shown.decimals, c.shown_decimals) << c.type;
  }
}

TEST(NumberText, OnlyDbaseFormIsANumber) {
  struct Case {
    std::string_view stored;
    NumberText kind;
    std::string_view text;
  };
  // The expected text has its outer blanks removed even when the kind is not a number. The row of
  // NUL bytes needs an explicit length, since a plain literal would end at the first one.
  const Case kCases[] = {
      {"   12.50", NumberText::kNumber, "12.50"},
      {"  -.5", NumberText::kNumber, "-.5"},
      {"1.5E+10 ", NumberText::kNotDbaseForm, "1.5E+10"},
      {"        ", NumberText::kBlank, ""},
      {std::string_view("\0\0\0", 3), NumberText::kBlank, ""},
      {"  ******", NumberText::kNotDbaseForm, "******"},
      {" 12 34", NumberText::kNotDbaseForm, "12 34"},
      {"  1.2.3", NumberText::kNotDbaseForm, "1.2.3"},
      {"    +5", NumberText::kNumber, "+5"},
      {"   inf", NumberText::kNotDbaseForm, "inf"},
      {"     -", NumberText::kNotDbaseForm, "-"},
      {" 12,50", NumberText::kNotDbaseForm, "12,50"},
  };
  for (const auto& c : kCases) {
    std::string_view text;
    EXPECT_EQ(number_text(c.stored, text), c.kind) << c.stored;
    EXPECT_EQ(text, c.text) << c.stored;
  }
}

}  // namespace
}  // namespace tarsel::tables
