/*
 * Checks the functions that make and judge a field's text form against tables of literal cases.
 * They work on a single field or its text, so no table file or record is set up. The last test
 * ties two of them together: a stored number accepted for copying must equal what computing it
 * would give.
 */
#include "services/report_output/conversion_line.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tarsel::reports {
namespace {

using tables::DbfField;
using tables::Value;

// Sets just what append_text_form() reads, plus a name; the field's place in a record keeps its
// default.
DbfField field(char type, int length, int decimals = 0) {
  DbfField f;
  f.name = "F";
  f.type = type;
  f.length = length;
  f.decimals = decimals;
  return f;
}

TEST(ConversionLine, TextFormOfEachFieldType) {
  struct Case {
    const char* what;
    DbfField field;
    Value value;
    std::string_view expected;
  };
  // The expected texts are as long as the field, blanks included, since columns depend on the
  // width.
  const Case kCases[] = {
      {"character padded", field('C', 6), Value::text("ab"), "ab    "},
      {"character keeps leading blanks", field('C', 6), Value::text("  ab  "), "  ab  "},
      {"number right-aligned with decimals", field('N', 8, 2), Value::number(3.5), "    3.50"},
      {"blank number counts as 0", field('N', 8, 2), Value::number(0), "    0.00"},
      {"number without decimals", field('N', 4), Value::number(1000), "1000"},
      {"negative number", field('N', 5, 1), Value::number(-2.5), " -2.5"},
      {"date as YYYYMMDD", field('D', 8), Value::date(*tables::Date::from_ymd(1995, 3, 7)), "19950307"},
      {"empty date is 8 blanks", field('D', 8), Value::date(tables::Date()), "        "},
      {"true logical", field('L', 1), Value::logical(true), "T"},
      {"false logical", field('L', 1), Value::logical(false), "F"},
  };
  for (const Case& c : kCases) {
    // A fresh string for each case, because the function appends and would otherwise keep the text
    // before.
    std::string out;
    append_text_form(c.field, c.value, out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(ConversionLine, DelimitedFieldFromTextForm) {
  struct Case {
    const char* what;
    char type;
    std::string_view text_form;
    std::string_view expected;
  };
  // The quote case pins down that inner quotes are copied single, and the empty date that a
  // non-character field may vanish altogether.
  const Case kCases[] = {
      {"character in quotes without trailing blanks", 'C', "Chess   ", "\"Chess\""},
      {"leading blanks stay inside the quotes", 'C', "  Chess ", "\"  Chess\""},
      {"a quote inside is not doubled", 'C', "Say \"hi\", ok", "\"Say \"hi\", ok\""},
      {"all blanks give two quotes", 'C', "     ", "\"\""},
      {"number without leading blanks", 'N', "    3.50", "3.50"},
      {"empty date gives nothing", 'D', "        ", ""},
      {"date digits", 'D', "19950307", "19950307"},
      {"logical", 'L', "T", "T"},
  };
  for (const Case& c : kCases) {
    std::string out;
    append_delimited(c.type, c.text_form, out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(ConversionLine, StoredNumbersCopiedOnlyWhenTheyAreTheirOwnTextForm) {
  struct Case {
    std::string_view stored;
    int decimals;
    bool standard;
  };
  // Each refused form breaks one rule or more: no digits, trailing blanks, leading zeros, a
  // negative zero, a wrong count of decimals, a plus sign or an exponent. The long one has 16
  // digits, one over the limit of 15.
  const Case kCases[] = {
      {"    3.50", 2, true},  {"  1200.0", 1, true},  {"    0.00", 2, true},           {"   -2.5", 1, true},
      {"1000", 0, true},      {"   0", 0, true},      {"        ", 2, false},          {"    3.5 ", 2, false},
      {"3.50    ", 2, false}, {"   0012", 0, false},  {"   -0.0", 1, false},           {"    .50", 2, false},
      {"   3.500", 2, false}, {"     3.5", 0, false}, {" 1234567890123456", 0, false}, {"  +3", 0, false},
      {"  3e2", 0, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(is_standard_number(c.stored, c.decimals), c.standard) << c.stored;
    // A refused form has no copy to compare; the blank one, for instance, would be computed as
    // 0.00.
    if (!c.standard) continue;
    // Copying must give what computing the text form gives.
    DbfField f = field('N', static_cast<int>(c.stored.size()), c.decimals);
    std::string computed;
    double value = 0;
    // sscanf needs a terminating zero, which a string_view does not promise, hence the copy into a
    // string.
    std::sscanf(std::string(c.stored).c_str(), "%lf", &value);
    append_text_form(f, Value::number(value), computed);
    EXPECT_EQ(computed, c.stored);
  }
}

}  // namespace
}  // namespace tarsel::reports
