#pragma once
// The key codes the application reads: printable characters, Enter 13,
// Esc 27, Backspace 8, Tab 9 and the control letters 1 to 26 as themselves;
// the cursor and editing keys as control codes (Home 1, End 6, PgUp 18,
// PgDn 3, Up 5, Down 24, Left 19, Right 4, Ins 22, Del 7, Ctrl+Home 29,
// Ctrl+End 23, Ctrl+PgUp 31, Ctrl+PgDn 30, Ctrl+Left 26, Ctrl+Right 2), F1 28,
// F2..F10 -1..-9, Shift+F1..F10 -10..-19, Ctrl+F1..F10 -20..-29,
// Alt+F1..F10 -30..-39. Other extended keys (Alt+letter, F11, ...) give 256
// plus their scan code, which no screen of this system reads.
#include "platform/keystroke.h"

namespace tarsel::screen {

namespace key {
inline constexpr int kHome = 1, kCtrlRight = 2, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6, kDel = 7;
inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kPgUp = 18, kLeft = 19, kCtrlU = 21, kIns = 22;
inline constexpr int kCtrlEnd = 23, kCtrlW = 23, kDown = 24, kCtrlY = 25, kCtrlLeft = 26, kEsc = 27, kF1 = 28;
inline constexpr int kCtrlHome = 29, kCtrlPgDn = 30, kCtrlPgUp = 31;
inline constexpr int kF2 = -1, kF10 = -9;
}  // namespace key

int key_code(platform::KeyStroke stroke);

}  // namespace tarsel::screen
