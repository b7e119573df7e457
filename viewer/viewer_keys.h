#pragma once
// The viewer's own key codes. A character key gives its byte (Ctrl+letter
// 1 to 26); an extended key gives the code its BIOS scan code maps to, and
// 0 when it has none (Shift+F1, Shift+Tab, ...). Several extended keys share
// their code with a control character: Up and Ctrl+E are both 5.
#include <cstdint>

#include "platform/keystroke.h"

namespace tarsel::viewer {

namespace key {
inline constexpr int kCtrlLeft = 1, kPgDn = 3, kRight = 4, kUp = 5, kCtrlRight = 6, kDel = 7;
inline constexpr int kEnter = 13, kPgUp = 18, kLeft = 19, kIns = 22, kDown = 24, kEsc = 27;
inline constexpr int kCtrlPgUp = 132, kCtrlEnd = 170, kCtrlHome = 171, kCtrlPgDn = 172;
inline constexpr int kHome = 210, kEnd = 211;
}  // namespace key

// Viewer key code of an extended key's scan code; 0 for keys without one.
int extended_key_code(std::uint8_t scan);

// Viewer key code of one keystroke (1 to 255, or 0 for an ignored extended key).
int viewer_key_code(platform::KeyStroke key);

}  // namespace tarsel::viewer
