/*
 * Checks the binary field readers, their text forms and number_text() against bytes built by hand.
 * The helpers le(), be() and sortable() produce the stored form of a value, the reader under test
 * takes it back, and the result is compared as a value or as text. Most cases sit in tables whose
 * loops print the failing row. The tests share no state and can run in any order.
 */
#include "services/tables/binary_fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "services/tables/number_text.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

std::string le(std::uint64_t v, int bytes) { return util::little_endian_bytes(v, static_cast<std::size_t>(bytes)); }

TEST(BinaryFields, IntegerAndCurrencyAreLittleEndianAndSigned) {
  // The cast to 32 bits gives 0xFFFFFFD6, so the reader has to restore the sign from the top bit
  // of four bytes.
  EXPECT_EQ(integer_field(le(static_cast<std::uint32_t>(-42), 4)), -42);
  EXPECT_EQ(integer_field(le(0x7FFFFFFF, 4)), 2147483647);
  std::string text;
  append_currency(currency_field(le(static_cast<std::uint64_t>(-123400), 8)), text);
  EXPECT_EQ(text, "-12.3400");
  text.clear();
  // Fewer than four digits: the fraction must keep its leading zeros and the whole part its single
  // 0.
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
  // Day 2459278 is 4 March 2021, and the time is 18367000 milliseconds. They are whole seconds, so
  // no fraction is expected; the 1500 of the next case leaves 500 and shows one.
  append_timestamp(timestamp_field(le(2459278, 4) + le((5 * 3600 + 6 * 60 + 7) * 1000, 4)), text);
  EXPECT_EQ(text, "2021-03-04 05:06:07");
  text.clear();
  append_timestamp(timestamp_field(le(2451545, 4) + le(1500, 4)), text);
  EXPECT_EQ(text, "2000-01-01 00:00:01.500");
  EXPECT_TRUE(timestamp_field(std::string(8, '\0')).date.blank());
  EXPECT_TRUE(timestamp_field(std::string(8, '\0')).readable);
  // 90000000 milliseconds are 25 hours, more than the 86400000 of a day.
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
  // Each row gives a stored type with its decimals, then the type, length and decimals expected.
  // The C row has to come back unchanged, with the length of 8 that the loop gives to every field.
  constexpr Case kCases[] = {{'I', 0, 'N', 11, 0}, {'Y', 4, 'N', 20, 4}, {'B', 2, 'N', 20, 2},
                             {'T', 0, 'D', 8, 0},  {'C', 0, 'C', 8, 0}};
  for (const auto& c : kCases) {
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
  // The text is expected without its surrounding blanks even where the kind is not a number, so a
  // caller can still show what was stored.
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

// Takes the highest byte first: with four bytes the shifts are 24, 16, 8 and 0.
std::string be(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// dBASE 7's sortable form of a double: the sign bit set for a positive
// value, every bit inverted for a negative one.
std::string sortable(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof d);
  // 1.0 goes from 3FF0... to BFF0..., and -1.0 from BFF0... to 400FFF...; double_field_dbase7()
  // has to undo both.
  return be(bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63), 8);
}

TEST(BinaryFields, Dbase7ValuesAreBigEndianWithTheSignFlipped) {
  struct Long {
    std::uint32_t stored;
    std::int32_t value;
  };
  // The last row is one above the lowest integer, whose stored form would be four zero bytes and
  // thus a blank.
  constexpr Long kLongs[] = {{0x80000000u, 0}, {0x80000001u, 1}, {0x7FFFFFFFu, -1}, {0xFFFFFFFFu, 2147483647},
                             {0x00000001u, -2147483647}};
  for (const Long& c : kLongs) EXPECT_EQ(long_field_dbase7(be(c.stored, 4)), c.value) << std::hex << c.stored;
  for (const double d : {0.0, 1.0, -1.0, 0.125, -1e-3, 1e300, -123456.75})
    EXPECT_EQ(double_field_dbase7(sortable(d)), d) << d;
  // The forms sort as their values do: that is what the flipped sign is for.
  EXPECT_LT(sortable(-2.0), sortable(-1.0));
  // std::string compares its bytes as unsigned, so the first bytes 3F for -2.0, 40 for -1.0 and BF
  // for 0.5 come in the order of the values.
  EXPECT_LT(sortable(-1.0), sortable(0.5));
  EXPECT_LT(be(0x7FFFFFFFu, 4), be(0x80000001u, 4));
  EXPECT_TRUE(blank_binary(std::string(8, '\0')));
  // A stored zero has its top bit set, which tells it from a blank.
  EXPECT_FALSE(blank_binary(be(0x80000000u, 4)));
}

TEST(BinaryFields, Dbase7TimestampIsMillisecondsFromJulianDayZero) {
  // The products stay far below 2 to the 53rd, so a double holds each millisecond exactly.
  constexpr double kDay = 86400000.0;
  struct Case {
    double milliseconds;
    std::string_view text;
    bool readable;
  };
  // The third row is the last millisecond of a day and must not slip into the next; the negative
  // one must give no text and be unreadable.
  const Case kCases[] = {
      {2459278 * kDay + (5 * 3600 + 6 * 60 + 7) * 1000.0 + 250, "2021-03-04 05:06:07.250", true},
      {2440588 * kDay, "1970-01-01 00:00:00", true},
      {2451545 * kDay + kDay - 1, "2000-01-01 23:59:59.999", true},
      {-kDay, "", false},
  };
  for (const Case& c : kCases) {
    const Timestamp t = timestamp_field_dbase7(sortable(c.milliseconds));
    std::string text;
    append_timestamp(t, text);
    EXPECT_EQ(text, c.text) << c.milliseconds;
    EXPECT_EQ(t.readable, c.readable) << c.milliseconds;
  }
  EXPECT_TRUE(timestamp_field_dbase7(std::string(8, '\0')).date.blank());
  EXPECT_TRUE(timestamp_field_dbase7(std::string(8, '\0')).readable) << "all zero bytes: a blank timestamp";
}

}  // namespace
}  // namespace tarsel::tables
