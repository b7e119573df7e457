/*
 * Converts dates between year, month and day, the Julian day number a Date holds, the stored
 * eight-digit form and the typed mm/dd/yy form. Text is first split into numbers, and from_ymd()
 * then checks them against the calendar before it computes a day number, so an impossible day
 * never becomes a Date. The way back goes through ymd(), from which both text forms are printed.
 * The blank date passes through as zeros or blanks and is handled before any arithmetic.
 */
#include "services/tables/date.h"

#include <cstdio>

namespace tarsel::tables {
namespace {

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly; valid_ymd() checks it before
// calling.
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Blank apart from the slashes of the date form.
bool all_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\0' && c != '/') return false;
  // An empty text counts as blank too.
  return true;
}

bool valid_ymd(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// The year, month and day of "YYYYMMDD"; false when it is not eight digits.
bool read_dbf(std::string_view s, int& year, int& month, int& day) {
  if (s.size() != 8) return false;
  int digit[8];
  for (int i = 0; i < 8; ++i) {
    // The byte is taken as unsigned, so one above 127 gives a number over 9 and is refused like
    // any other non-digit.
    digit[i] = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) - '0';
    if (digit[i] < 0 || digit[i] > 9) return false;
  }
  year = digit[0] * 1000 + digit[1] * 100 + digit[2] * 10 + digit[3];
  month = digit[4] * 10 + digit[5];
  day = digit[6] * 10 + digit[7];
  return true;
}

bool read_digits(std::string_view s, int& out) {
  // No digits at all is a failure, not zero, so a typed date with one part left blank is refused.
  if (s.empty()) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::optional<Date> Date::from_ymd(int year, int month, int day) {
  if (!valid_ymd(year, month, day)) return std::nullopt;
  // Gregorian calendar to Julian day number (Fliegel and Van Flandern).
  const int a = (14 - month) / 12;
  // Years are counted from March, which puts the leap day at the end: January and February become
  // months 10 and 11 of the year before. For 1 January 2000, a is 1, y 6799 and m 10, and the sum
  // comes to 2451545.
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  const int jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  return Date(jdn);
}

Date Date::from_dbf(std::string_view s) {
  int y = 0, m = 0, d = 0;
  if (!read_dbf(s, y, m, d)) return Date();
  return from_ymd(y, m, d).value_or(Date());
}

bool Date::valid_dbf(std::string_view s) {
  int y = 0, m = 0, d = 0;
  // Uses the same two checks as from_dbf(), so both agree on which texts are dates.
  return read_dbf(s, y, m, d) && valid_ymd(y, m, d);
}

void Date::ymd(int& year, int& month, int& day) const {
  if (blank()) {
    year = month = day = 0;
    return;
  }
  const int a = julian_ + 32044;
  // The inverse of from_ymd(): b counts centuries, d the years within one and e the days since 1
  // March. For 2451545 they are 67, 99 and 306, and m is 10, which gives 1 January 2000.
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

std::string Date::to_dbf() const {
  if (blank()) return std::string(8, ' ');
  int y, m, d;
  ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

std::string Date::to_mmddyy() const {
  if (blank()) return "  /  /  ";
  int y, m, d;
  ymd(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
  return buf;
}

int expand_two_digit_year(int yy, int current_year) {
  const int last = current_year + 20;  // the window is (last - 99) .. last
  // Tries the century in which the window ends and steps back one if that is too late. With 2085
  // as the current year the window ends in 2105: 05 gives 2105, while 06 gives 2106 and so 2006.
  int year = (last / 100) * 100 + yy;
  if (year > last) year -= 100;
  return year;
}

std::optional<Date> parse_mmddyy(std::string_view text, int current_year) {
  // Must come before the check of the form, which would refuse an empty text.
  if (all_blank(text)) return Date();
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  int m = 0, d = 0, yy = 0;
  auto digits = [](std::string_view part, int& out) {
    // A field may hold a blank where a digit was left out: " 5" reads as 5.
    std::string t;
    for (char c : part)
      if (c != ' ') t += c;
    return read_digits(t, out);
  };
  if (!digits(text.substr(0, 2), m) || !digits(text.substr(3, 2), d) || !digits(text.substr(6, 2), yy))
    return std::nullopt;
  return Date::from_ymd(expand_two_digit_year(yy, current_year), m, d);
}

}  // namespace tarsel::tables
