#include "viewer/viewer_keys.h"

namespace tarsel::viewer {
namespace {

// Alt+letter: the scan codes run along the keyboard rows Q..P, A..L, Z..M;
// the code is 183 plus the letter's place in the alphabet (Alt+A 184).
int alt_letter_code(std::uint8_t scan) {
  static constexpr char kTop[] = "QWERTYUIOP", kMiddle[] = "ASDFGHJKL", kBottom[] = "ZXCVBNM";
  char letter = 0;
  if (scan >= 16 && scan <= 25) letter = kTop[scan - 16];
  if (scan >= 30 && scan <= 38) letter = kMiddle[scan - 30];
  if (scan >= 44 && scan <= 50) letter = kBottom[scan - 44];
  return letter ? 183 + (letter - 'A' + 1) : 0;
}

int cursor_key_code(std::uint8_t scan) {
  switch (scan) {
    case 72:
      return key::kUp;
    case 80:
      return key::kDown;
    case 75:
      return key::kLeft;
    case 77:
      return key::kRight;
    case 73:
      return key::kPgUp;
    case 81:
      return key::kPgDn;
    case 71:
      return key::kHome;
    case 79:
      return key::kEnd;
    case 82:
      return key::kIns;
    case 83:
      return key::kDel;
    case 115:
      return key::kCtrlLeft;
    case 116:
      return key::kCtrlRight;
    case 117:
      return key::kCtrlEnd;
    case 118:
      return key::kCtrlPgDn;
    case 119:
      return key::kCtrlHome;
    case 132:
      return key::kCtrlPgUp;
    default:
      return 0;
  }
}

int function_key_code(std::uint8_t scan) {
  if (scan >= 59 && scan <= 67) return scan + 82;    // F1..F9 -> 141..149
  if (scan == 68) return 140;                        // F10
  if (scan >= 94 && scan <= 103) return scan + 66;   // Ctrl+F1..F10 -> 160..169
  if (scan >= 104 && scan <= 112) return scan + 47;  // Alt+F1..F9 -> 151..159
  if (scan == 113) return 150;                       // Alt+F10
  if (scan >= 120 && scan <= 127) return scan + 56;  // Alt+1..Alt+8 -> 176..183
  if (scan >= 128 && scan <= 131) return scan;       // Alt+9, Alt+0, Alt+minus, Alt+equals
  return 0;
}

}  // namespace

int extended_key_code(std::uint8_t scan) {
  if (int code = cursor_key_code(scan)) return code;
  if (int code = function_key_code(scan)) return code;
  return alt_letter_code(scan);
}

int viewer_key_code(platform::KeyStroke key) {
  // E0h with a scan code is a grey cursor key of the enhanced keyboard; E0h
  // without one is the typed character 224.
  const bool extended = key.ascii == 0 || (key.ascii == 0xE0 && key.scan != 0);
  return extended ? extended_key_code(key.scan) : key.ascii;
}

}  // namespace tarsel::viewer
