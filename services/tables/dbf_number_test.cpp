#include "services/tables/dbf_number.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel::tables {
namespace {

// Texts that other number readers take for numbers (" inf" passed the
// library filter "disknum<>0" and was written as "****" by a conversion)
// are damaged numbers here, read as 0.
TEST(DbfNumber, OnlyTheStoredFormOfANumberIsANumber) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view stored;
    std::optional<double> want;
  } const kCases[] = {
      {"  12", 12},   {"-3.50", -3.5}, {"+7", 7},     {"   .5", 0.5},  {"  5.", 5},    {"0012", 12},
      {"    ", 0},    {"", 0},         {"\0\0 9"sv, 9}, {" inf", {}}, {"-inf", {}},   {" nan", {}},
      {"infinity", {}}, {" 1e5", {}},  {"0x1A", {}},  {"12ab", {}},   {" 1 2", {}},   {"****", {}},
      {"1.2.3", {}},  {"  - 5", {}},   {"   -", {}},  {"   .", {}},   {"--5", {}},    {"+-5", {}},
      {"123456789012345", 123456789012345.0}, {"-999999999999999", -999999999999999.0},
      {"12345678901234567890", 12345678901234567890.0}, {"123456789012345678901234", 123456789012345678901234.0}, {"-0", 0}, {"-12a", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(parse_dbf_number(c.stored), c.want) << '"' << c.stored << '"';
    EXPECT_EQ(dbf_number_or_zero(c.stored), c.want.value_or(0)) << '"' << c.stored << '"';
  }
}

}  // namespace
}  // namespace tarsel::tables
