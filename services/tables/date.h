#pragma once
// Calendar dates as Julian day numbers (1 January 2000 is 2451545); day 0
// is the blank date. Dates are shown and typed as mm/dd/yy.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarsel::tables {

class Date {
 public:
  Date() = default;
  // A day outside the calendar's years 1 to 9999 gives the blank date.
  static Date from_julian(std::int64_t julian) {
    return julian >= kFirstDay && julian <= kLastDay ? Date(static_cast<std::int32_t>(julian)) : Date();
  }
  static std::optional<Date> from_ymd(int year, int month, int day);
  // dBASE storage form "YYYYMMDD"; blanks (or anything unreadable) give the blank date.
  static Date from_dbf(std::string_view yyyymmdd);
  // Whether from_dbf() gives a date that is not blank, without making it.
  static bool valid_dbf(std::string_view yyyymmdd);

  bool blank() const { return julian_ == 0; }
  std::int32_t julian() const { return julian_; }
  void ymd(int& year, int& month, int& day) const;

  std::string to_dbf() const;       // "YYYYMMDD", eight blanks when blank
  std::string to_mmddyy() const;    // "12/22/26", "  /  /  " when blank

  bool operator==(const Date&) const = default;
  auto operator<=>(const Date&) const = default;
  // The first and last days the calendar handles: 1 January of year 1 and
  // 31 December 9999.
  static constexpr std::int32_t kFirstDay = 1721426, kLastDay = 5373484;
  // A result outside those days is the blank date.
  Date plus_days(int days) const {
    if (blank()) return *this;
    const std::int64_t result = std::int64_t{julian_} + days;
    return result >= kFirstDay && result <= kLastDay ? Date(static_cast<std::int32_t>(result)) : Date();
  }

 private:
  explicit Date(std::int32_t julian) : julian_(julian) {}
  std::int32_t julian_ = 0;
};

// A two-digit year typed as yy is read in the 100-year window that ends 20
// years after `current_year`, so that today's dates and the catalogue's
// dates round-trip.
int expand_two_digit_year(int yy, int current_year);

// Parses "mm/dd/yy" (the slashes in place); an all-blank text gives the
// blank date; an impossible date gives nullopt.
std::optional<Date> parse_mmddyy(std::string_view text, int current_year);

}  // namespace tarsel::tables
