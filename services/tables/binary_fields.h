#pragma once
// The binary field types of Visual FoxPro tables, stored little-endian:
// I an integer of 32 bits, Y a currency (a 64-bit count of ten-thousandths),
// B a double, T a timestamp (a 32-bit Julian day number, 0 for blank, and
// the milliseconds since midnight). dBASE 7 stores its binary types
// big-endian so that their bytes sort as their values do: + (and its I) a
// 32-bit integer with the sign bit flipped, O a double with the sign bit
// set for a positive value (every bit inverted for a negative one), @ a
// timestamp as such a double of milliseconds since the start of Julian day
// 0 (the day times 86400000 plus the milliseconds of the day); all zero
// bytes are a blank value. The ASCII conversions show each as a field of
// the classic types would be shown (display_field()).
#include <cstdint>
#include <string>
#include <string_view>

#include "services/tables/date.h"
#include "services/tables/dbf_header.h"

namespace tarsel::tables {

bool is_binary_field_type(char type);  // I Y B T + O @
std::int32_t integer_field(std::string_view raw);
std::int64_t currency_field(std::string_view raw);
double double_field(std::string_view raw);

struct Timestamp {
  Date date;  // blank for day 0 or a day outside the calendar
  std::uint32_t milliseconds = 0;
  bool readable = true;  // false for a day outside the calendar or a time past midnight
};
Timestamp timestamp_field(std::string_view raw);

// dBASE 7's + (and I), O and @; blank_binary() for all zero bytes.
bool blank_binary(std::string_view raw);
std::int32_t long_field_dbase7(std::string_view raw);
double double_field_dbase7(std::string_view raw);
Timestamp timestamp_field_dbase7(std::string_view raw);

// "-12.3400": a currency with its four decimals.
void append_currency(std::int64_t ten_thousandths, std::string& out);
// "2021-03-04 05:06:07", with ".mmm" when the milliseconds are not whole seconds.
void append_timestamp(const Timestamp& t, std::string& out);
// "2021-03-04": a date as the ISO form writes it (nothing for the blank date).
void append_iso_date(Date d, std::string& out);

// The field as the ASCII conversions write it: I and + as a number of 11
// digits, Y as one of 20 with 4 decimals, B and O as one of 20 with their
// decimals, T and @ as their date; the classic types as they are.
DbfField display_field(const DbfField& field);

}  // namespace tarsel::tables
