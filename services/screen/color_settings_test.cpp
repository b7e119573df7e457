/*
 * Checks the bytes that parse_pair computes and which of the five slots apply changes or leaves
 * alone.
 */
#include "services/screen/color_settings.h"

#include <gtest/gtest.h>

namespace tarsel::screen {
namespace {

struct PairCase {
  const char* pair;
  std::uint8_t attr;
};

// In "rb/g" red and blue add up to 5 and green is 2 in the high half, giving 0x25. The i of "w/b
// i" stands after the slash, yet it sets both halves.
TEST(ColorSettings, PairsGiveAttributeBytes) {
  const PairCase kCases[] = {
      {"w/n", 0x07},   {"n/w", 0x70},   {"w/b", 0x17},  {"+gr/b", 0x1E}, {"GR+/B", 0x1E},
      {"+wu/n", 0x09}, {"u/n", 0x01},   {"bg/r", 0x43}, {"rb/g", 0x25},  {"w*/n", 0x87},
      {"i", 0x70},     {"w/b i", 0x70}, {"x", 0x00},    {"w", 0x07},     {" w / b ", 0x17},
  };
  for (const PairCase& c : kCases) {
    const std::optional<std::uint8_t> attr = ColorSettings::parse_pair(c.pair);
    ASSERT_TRUE(attr) << c.pair;
    EXPECT_EQ(*attr, c.attr) << c.pair;
  }
}

TEST(ColorSettings, OnePairLeavesTheOthersAlone) {
  ColorSettings s;
  s.apply("+gr/b");
  EXPECT_EQ(s.standard, 0x1E);
  EXPECT_EQ(s.enhanced, 0x70);
  EXPECT_EQ(s.unselected, 0x70) << "input fields keep the inverse default";
  // Two pairs reach only the first two slots; unselected is the fifth and keeps its value.
  s.apply("w/n,n/w");
  EXPECT_EQ(s.standard, 0x07);
  EXPECT_EQ(s.unselected, 0x70);
}

TEST(ColorSettings, EmptyPartsKeepTheirPairsAndAllFiveCanBeSet) {
  ColorSettings s;
  // Four empty pieces are skipped, and the fifth gives 7 | 4 << 4 = 0x47.
  s.apply(",,,,w/r");
  EXPECT_EQ(s.standard, 0x07);
  EXPECT_EQ(s.unselected, 0x47);
  s.apply("r/n,g/n,b/n,w/n,gr/n");
  EXPECT_EQ(s.standard, 0x04);
  EXPECT_EQ(s.enhanced, 0x02);
  EXPECT_EQ(s.border, 0x01);
  EXPECT_EQ(s.background, 0x07);
  EXPECT_EQ(s.unselected, 0x06);
}

TEST(ColorSettings, EmptyTextRestoresTheDefaults) {
  ColorSettings s;
  s.apply("r/n,g/n,b/n,w/n,gr/n");
  s.apply("");
  EXPECT_EQ(s, ColorSettings{});
}

}  // namespace
}  // namespace tarsel::screen
