/*
 * Checks case mapping at the edges of the letter ranges and on bytes above 127, and trimming of
 * blank, empty and tab-edged texts.
 */
#include "util/ascii.h"

#include <gtest/gtest.h>

namespace tarsel::util {
namespace {

TEST(AsciiTest, OnlyAsciiLettersChangeCase) {
  // '@', '[', '`' and '{' adjoin the letter ranges, so a bound off by one would change one of
  // them.
  EXPECT_EQ(upper_ascii(std::string_view("az AZ 09 @[`{ \x81\xE4")), "AZ AZ 09 @[`{ \x81\xE4");
  EXPECT_EQ(lower_ascii(std::string_view("az AZ 09 @[`{ \x9A\xC4")), "az az 09 @[`{ \x9A\xC4");
  EXPECT_TRUE(iequals_ascii("Games.Zip", "GAMES.ZIP"));
  EXPECT_FALSE(iequals_ascii("GAMES", "GAME"));
  EXPECT_FALSE(iequals_ascii("\x81", "\x9A"));  // u-umlaut in both cases of code page 437: not ASCII
}

TEST(AsciiTest, TrimsOnlyTheBlanksItIsGiven) {
  struct Case {
    std::string_view text, right, left, both;
  };
  for (const Case& c : {Case{"  ab c  ", "  ab c", "ab c  ", "ab c"}, Case{"    ", "", "", ""}, Case{"", "", "", ""},
                        Case{"\tab\t", "\tab\t", "\tab\t", "\tab\t"}}) {
    EXPECT_EQ(trim_right(c.text), c.right) << c.text;
    EXPECT_EQ(trim_left(c.text), c.left) << c.text;
    EXPECT_EQ(trim(c.text), c.both) << c.text;
  }
  // With both blanks given, mixed runs go from the ends, but the space between the letters stays.
  EXPECT_EQ(trim(" \t a b\t ", " \t"), "a b");
}

}  // namespace
}  // namespace tarsel::util
