/*
 * Checks the three value writers behind the text rows, each by appending to an empty string and
 * comparing the whole result: CSV quoting, JSON string escapes, and dBASE numbers turned into JSON
 * ones.
 */
#include "tools/convert/text_rows.h"

#include <gtest/gtest.h>

namespace tarsel::convert {
namespace {

TEST(TextRows, CsvValuesAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    std::string_view value, csv;
  };
  const Case kCases[] = {
      {"plain", "plain"},           {"a,b", "\"a,b\""},         {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""}, {"lf\n", "\"lf\n\""}, {"", ""}, {"\"", "\"\"\"\""},
      {"  lead", "  lead"},
  };
  for (const auto& c : kCases) {
    std::string out;
    append_csv_value(c.value, out);
    EXPECT_EQ(out, c.csv) << c.value;
  }
}

// DEL (7F) is escaped too, though JSON demands it only below 20 hex, while the accented letter
// passes through as UTF-8.
TEST(TextRows, JsonStringsEscapeEveryControlCharacter) {
  std::string out;
  append_json_string("a\"b\\c\r\n\t\x01\x1A\x7F\u00E9", out);
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u001a\\u007f\u00E9\"");
}

TEST(TextRows, NumbersAsStoredBecomeJsonNumbers) {
  struct Case {
    std::string_view stored, json;
  };
  // JSON allows no plus sign, no spare leading zero and no point without digits on both sides; the
  // zero ending 12.50 stays.
  constexpr Case kCases[] = {{"12.50", "12.50"}, {"-.5", "-0.5"}, {".5", "0.5"},     {"12.", "12"},
                             {"007", "7"},       {"0", "0"},       {"-0.25", "-0.25"}, {"+3", "3"},
                             {"00.5", "0.5"}};
  for (const auto& c : kCases) {
    std::string out;
    append_json_number(c.stored, out);
    EXPECT_EQ(out, c.json) << c.stored;
  }
}

}  // namespace
}  // namespace tarsel::convert
