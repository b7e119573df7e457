/*
 * Turns the raw bytes of a binary field into an integer, a double or a timestamp, and appends
 * currencies, dates and timestamps to a caller's string as text. The Visual FoxPro readers fetch
 * their bytes through little_endian(), the dBASE 7 ones through big_endian(), and both timestamp
 * readers hand a day and its milliseconds to timestamp_of(), which decides whether they are
 * readable. Nothing is kept between calls, so they may come in any order.
 */
#include "services/tables/binary_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

// The first `bytes` bytes of `raw`, as many as it holds.
std::uint64_t little_endian(std::string_view raw, std::size_t bytes) {
  return util::get_little_endian(raw.data(), std::min(bytes, raw.size()));
}

// Bytes that `raw` lacks count as zeros at the low end: 80 01 read as four bytes gives 0x80010000.
std::uint64_t big_endian(std::string_view raw, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    v = (v << 8) | (i < raw.size() ? static_cast<unsigned char>(raw[i]) : 0u);
  return v;
}

constexpr std::uint32_t kMillisecondsPerDay = 24u * 60 * 60 * 1000;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The day comes in as 64 bits so that the range is checked before it is narrowed for
// from_julian(). A refused day or time leaves the date blank but keeps the milliseconds.
Timestamp timestamp_of(std::int64_t day, std::uint32_t milliseconds) {
  Timestamp t;
  t.milliseconds = milliseconds;
  t.readable = day >= Date::kFirstDay && day <= Date::kLastDay && milliseconds < kMillisecondsPerDay;
  if (t.readable) t.date = Date::from_julian(static_cast<std::int32_t>(day));
  return t;
}

}  // namespace

bool is_binary_field_type(char type) {
  return type == 'I' || type == 'Y' || type == 'B' || type == 'T' || type == '+' || type == 'O' || type == '@';
}

bool blank_binary(std::string_view raw) { return raw.find_first_not_of('\0') == std::string_view::npos; }

std::int32_t long_field_dbase7(std::string_view raw) {
  // Flipping the top bit back restores the sign: 0x80000001 becomes 1, and 0x7FFFFFFF becomes
  // 0xFFFFFFFF, which is -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(big_endian(raw, 4)) ^ 0x80000000u);
}

double double_field_dbase7(std::string_view raw) {
  std::uint64_t bits = big_endian(raw, 8);
  bits = (bits & kSignBit) ? bits & ~kSignBit : ~bits;
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

Timestamp timestamp_field_dbase7(std::string_view raw) {
  // This must come before the decoding: eight zero bytes would be inverted to all ones, which is a
  // NaN and not a blank.
  if (blank_binary(raw)) return Timestamp{};
  const double ms = double_field_dbase7(raw);
  // Written as a negation because comparisons with a NaN are false. The upper bound also keeps the
  // cast to 64 bits below within range.
  if (!(ms >= 0 && ms < 1e17)) {  // NaN, or past every day of the calendar
    Timestamp t;
    t.readable = false;
    return t;
  }
  const auto whole = static_cast<std::uint64_t>(ms);
  return timestamp_of(static_cast<std::int64_t>(whole / kMillisecondsPerDay),
                      static_cast<std::uint32_t>(whole % kMillisecondsPerDay));
}

std::int32_t integer_field(std::string_view raw) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(little_endian(raw, 4)));
}

std::int64_t currency_field(std::string_view raw) { return static_cast<std::int64_t>(little_endian(raw, 8)); }

double double_field(std::string_view raw) {
  const std::uint64_t bits = little_endian(raw, 8);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

Timestamp timestamp_field(std::string_view raw) {
  Timestamp t;
  const auto day = static_cast<std::int64_t>(static_cast<std::int32_t>(little_endian(raw, 4)));
  // The start is held to the size of `raw`, since substr() throws when it lies past the end; a
  // short field reads as zero milliseconds.
  t.milliseconds = static_cast<std::uint32_t>(little_endian(raw.substr(raw.size() >= 4 ? 4 : raw.size()), 4));
  if (day == 0) {
    t.readable = t.milliseconds == 0;
    return t;
  }
  return timestamp_of(day, t.milliseconds);
}

void append_currency(std::int64_t v, std::string& out) {
  const bool negative = v < 0;
  // Negated as unsigned, because the lowest 64-bit value has no positive counterpart. The sign is
  // printed apart, so -5 still gives "-0.0005".
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%04llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  out += text;
}

void append_iso_date(Date d, std::string& out) {
  if (d.blank()) return;
  int y = 0, m = 0, day = 0;
  d.ymd(y, m, day);
  const char text[10] = {static_cast<char>('0' + y / 1000),     static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),  static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),       static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + day / 10),     static_cast<char>('0' + day % 10)};
  out.append(text, sizeof text);
}

void append_timestamp(const Timestamp& t, std::string& out) {
  if (t.date.blank()) return;
  append_iso_date(t.date, out);
  // 18367 seconds give 5 hours, 306 % 60 = 6 minutes and 7 seconds.
  const std::uint32_t seconds = t.milliseconds / 1000;
  char text[24];
  std::snprintf(text, sizeof text, " %02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  out += text;
  if (t.milliseconds % 1000 != 0) {
    std::snprintf(text, sizeof text, ".%03u", t.milliseconds % 1000);
    out += text;
  }
}

DbfField display_field(const DbfField& field) {
  DbfField shown = field;
  switch (field.type) {
    case 'I':
    case '+':
      shown.type = 'N', shown.length = 11, shown.decimals = 0;
      break;
    case 'Y':
      shown.type = 'N', shown.length = 20, shown.decimals = 4;
      break;
    case 'B':
    case 'O':
      // At most 15 decimals leave four of the 20 places before the point.
      shown.type = 'N', shown.length = 20, shown.decimals = field.decimals > 15 ? 15 : field.decimals;
      break;
    case 'T':
    case '@':
      shown.type = 'D', shown.length = 8, shown.decimals = 0;
      break;
    default:
      break;
  }
  return shown;
}

}  // namespace tarsel::tables
