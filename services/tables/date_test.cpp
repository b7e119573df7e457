#include "services/tables/date.h"

#include <gtest/gtest.h>

namespace tarsel::tables {
namespace {

TEST(Date, JulianDayOfKnownDates) {
  EXPECT_EQ(Date::from_ymd(2000, 1, 1)->julian(), 2451545);
  EXPECT_EQ(Date::from_ymd(1970, 1, 1)->julian(), 2440588);
  int y, m, d;
  Date::from_julian(2451545).ymd(y, m, d);
  // Packs the three parts into one number, so a single comparison covers them.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20000101);
}

TEST(Date, DbfFormRoundTripsAndBlankIsBlank) {
  EXPECT_EQ(Date::from_dbf("19991231").to_dbf(), "19991231");
  EXPECT_TRUE(Date::from_dbf("        ").blank());
  EXPECT_TRUE(Date::from_dbf("2000023A").blank());
  // 2001 is not a leap year, so 29 February is refused although its digits read well.
  EXPECT_TRUE(Date::from_dbf("20010229").blank());
  EXPECT_TRUE(Date::from_dbf("00000101").blank());  // no year 0
  EXPECT_EQ(Date().to_dbf(), "        ");
}

// The check that makes no date says what the making says, for every kind
// of stored text: days at the ends of months and years, leap years and the
// century rules, short texts, blanks and bytes that are no digits.
TEST(Date, ValidDbfIsTrueExactlyWhenTheDateIsNotBlank) {
  for (const char* text : {"19991231", "20000229", "19000229", "20240229", "20230229", "20230431", "20230430",
                           "00011301", "00010101", "99991231", "00000101", "20231200", "20231301", "2023123",
                           "202312310", "        ", "2023 101", "2023-1-1", "2023123\xff", ""}) {
    EXPECT_EQ(Date::valid_dbf(text), !Date::from_dbf(text).blank()) << '"' << text << '"';
  }
  EXPECT_TRUE(Date::valid_dbf("20000229"));
  EXPECT_FALSE(Date::valid_dbf("19000229"));
}

TEST(Date, ShownAsMmDdYy) {
  EXPECT_EQ(Date::from_dbf("20261222").to_mmddyy(), "12/22/26");
  EXPECT_EQ(Date().to_mmddyy(), "  /  /  ");
}

TEST(Date, TwoDigitYearsFallInTheWindowEndingTwentyYearsAhead) {
  struct Case {
    int yy, now, want;
  } cases[] = {
      {26, 2026, 2026}, {46, 2026, 2046}, {47, 2026, 1947},
      {99, 2026, 1999}, {0, 2026, 2000},  {80, 2026, 1980},
  };
  // With 2026 as the current year the window is 1947 to 2046, so 46 and 47 lie on either side of
  // its edge.
  for (auto c : cases) EXPECT_EQ(expand_two_digit_year(c.yy, c.now), c.want) << c.yy;
}

TEST(Date, ParsesTypedDates) {
  EXPECT_EQ(parse_mmddyy("06/25/26", 2026)->to_dbf(), "20260625");
  // This is valid only because 96 is read as 1996, a leap year.
  EXPECT_EQ(parse_mmddyy("02/29/96", 2026)->to_dbf(), "19960229");
  EXPECT_TRUE(parse_mmddyy("  /  /  ", 2026)->blank());
  EXPECT_FALSE(parse_mmddyy("02/30/26", 2026).has_value());
  EXPECT_FALSE(parse_mmddyy("13/01/26", 2026).has_value());
}

// Adding days again and again once ran the day number past the range of
// its integer (undefined behaviour) and gave dates no calendar shows.
TEST(Date, DaysAddedPastTheCalendarGiveTheBlankDateInsteadOfOverflowing) {
  const Date first = *Date::from_ymd(1, 1, 1), last = *Date::from_ymd(9999, 12, 31);
  EXPECT_EQ(first.julian(), Date::kFirstDay);
  EXPECT_EQ(last.julian(), Date::kLastDay);
  EXPECT_EQ(first.plus_days(-1), Date());
  EXPECT_EQ(last.plus_days(1), Date());
  EXPECT_EQ(last.plus_days(-1).to_dbf(), "99991230");
  EXPECT_EQ(first.plus_days(2'147'483'647), Date());
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(last.plus_days(-2'147'483'647 - 1), Date());
  Date d = *Date::from_ymd(2026, 12, 22);
  // The first step already passes year 9999 and gives the blank date, which plus_days then returns
  // unchanged; the raw sum would be over three thousand million, beyond 32 bits.
  for (int i = 0; i < 30; ++i) d = d.plus_days(100'000'000);
  EXPECT_TRUE(d.blank());
}

}  // namespace
}  // namespace tarsel::tables
