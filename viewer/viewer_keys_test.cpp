/*
 * Runs a table of keystrokes through viewer_key_code and compares each result with a literal code,
 * so changing a key constant or a scan range shows up as a failure.
 */
#include "viewer/viewer_keys.h"

#include <gtest/gtest.h>

namespace tarsel::viewer {
namespace {

struct KeyCase {
  const char* name;
  // Character byte first, then scan code; the scan decides the code when the byte is 0, or 0xE0
  // with a nonzero scan.
  platform::KeyStroke stroke;
  int code;
};

// Scan ranges are tested at both ends, and scans just outside the letter rows (15, 26, 51) must
// give 0. Alt+Q is 183 + 17 = 200, Q being the 17th letter.
constexpr KeyCase kCases[] = {
    {"letter", {'a', 0x1E}, 'a'},
    {"ctrl_e_same_as_up", {5, 0x12}, 5},
    {"byte_224_typed", {0xE0, 0}, 224},
    {"up", {0, 72}, 5},
    {"grey_up_with_e0", {0xE0, 72}, 5},
    {"down", {0, 80}, 24},
    {"left", {0, 75}, 19},
    {"right", {0, 77}, 4},
    {"pgup", {0, 73}, 18},
    {"pgdn", {0, 81}, 3},
    {"home", {0, 71}, 210},
    {"end", {0, 79}, 211},
    {"ins", {0, 82}, 22},
    {"del", {0, 83}, 7},
    {"ctrl_left", {0, 115}, 1},
    {"ctrl_right", {0, 116}, 6},
    {"ctrl_end", {0, 117}, 170},
    {"ctrl_pgdn", {0, 118}, 172},
    {"ctrl_home", {0, 119}, 171},
    {"ctrl_pgup", {0, 132}, 132},
    {"f1", {0, 59}, 141},
    {"f9", {0, 67}, 149},
    {"f10", {0, 68}, 140},
    {"ctrl_f1", {0, 94}, 160},
    {"ctrl_f10", {0, 103}, 169},
    {"alt_f1", {0, 104}, 151},
    {"alt_f9", {0, 112}, 159},
    {"alt_f10", {0, 113}, 150},
    {"alt_q", {0, 16}, 183 + 17},
    {"alt_p", {0, 25}, 183 + 16},
    {"alt_a", {0, 30}, 184},
    {"alt_l", {0, 38}, 183 + 12},
    {"alt_z", {0, 44}, 209},
    {"alt_m", {0, 50}, 183 + 13},
    {"alt_1", {0, 120}, 176},
    {"alt_8", {0, 127}, 183},
    {"alt_9", {0, 128}, 128},
    {"alt_equals", {0, 131}, 131},
    {"shift_f1_has_none", {0, 84}, 0},
    {"shift_tab_has_none", {0, 15}, 0},
    {"gap_between_alt_rows", {0, 26}, 0},
    {"gap_after_alt_m", {0, 51}, 0},
};

TEST(ViewerKeyCode, MapsEveryKeyOfTheTable) {
  // EXPECT_EQ lets the loop go on after a mismatch, and the name tells which row failed.
  for (const auto& c : kCases) EXPECT_EQ(viewer_key_code(c.stroke), c.code) << c.name;
}

}  // namespace
}  // namespace tarsel::viewer
