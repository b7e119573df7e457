/*
 * Checks key_code() against a table of strokes, each with the code it must give.
 */
#include "services/screen/key_codes.h"

#include <gtest/gtest.h>

namespace tarsel::screen {
namespace {

namespace s = platform::scan;

struct Case {
  platform::KeyStroke stroke;
  int code;
};

TEST(KeyCodes, EveryKeyOfTheTable) {
  // The function key blocks are tested at both ends, where a wrong bound would show. In the last
  // row 0xE0 with a scan code is a cursor key, 130 without one is a character, and scan code 0x2D
  // falls through to 256 + 45 = 301.
  const Case kCases[] = {
      {{'a', 0x1E}, 'a'},      {{13, s::kEnter}, 13},   {{27, s::kEsc}, 27},     {{8, s::kBackspace}, 8},
      {{9, s::kTab}, 9},       {{1, 0x1E}, 1},          {{3, 0x2E}, 3},          {{0, s::kHome}, 1},
      {{0, s::kEnd}, 6},       {{0, s::kPgUp}, 18},     {{0, s::kPgDn}, 3},      {{0, s::kUp}, 5},
      {{0, s::kDown}, 24},     {{0, s::kLeft}, 19},     {{0, s::kRight}, 4},     {{0, s::kIns}, 22},
      {{0, s::kDel}, 7},       {{0, s::kCtrlHome}, 29}, {{0, s::kCtrlEnd}, 23},  {{0, s::kCtrlPgUp}, 31},
      {{0, s::kCtrlPgDn}, 30}, {{0, s::kCtrlLeft}, 26}, {{0, s::kCtrlRight}, 2}, {{0, s::kF1}, 28},
      {{0, 0x3C}, -1},         {{0, s::kF10}, -9},      {{0, s::kShiftF1}, -10}, {{0, 0x5D}, -19},
      {{0, s::kCtrlF1}, -20},  {{0, 0x67}, -29},        {{0, s::kAltF1}, -30},   {{0, 0x71}, -39},
      {{0xE0, s::kUp}, 5},     {{130, 0}, 130},         {{0, 0x2D}, 256 + 0x2D},
  };
  // int() prints the two bytes of a failing stroke as numbers.
  for (const Case& c : kCases)
    EXPECT_EQ(key_code(c.stroke), c.code) << int(c.stroke.ascii) << "/" << int(c.stroke.scan);
}

}  // namespace
}  // namespace tarsel::screen
