/*
 * Reduces a key stroke to one number that screens can compare. A stroke with a character gives
 * that character's code; the others are looked up by scan code.
 */
#include "services/screen/key_codes.h"

namespace tarsel::screen {
namespace {

int extended_code(std::uint8_t scan) {
  namespace s = platform::scan;
  switch (scan) {
    case s::kHome:
      return key::kHome;
    case s::kEnd:
      return key::kEnd;
    case s::kPgUp:
      return key::kPgUp;
    case s::kPgDn:
      return key::kPgDn;
    case s::kUp:
      return key::kUp;
    case s::kDown:
      return key::kDown;
    case s::kLeft:
      return key::kLeft;
    case s::kRight:
      return key::kRight;
    case s::kIns:
      return key::kIns;
    case s::kDel:
      return key::kDel;
    case s::kCtrlHome:
      return key::kCtrlHome;
    case s::kCtrlEnd:
      return key::kCtrlEnd;
    case s::kCtrlPgUp:
      return key::kCtrlPgUp;
    case s::kCtrlPgDn:
      return key::kCtrlPgDn;
    case s::kCtrlLeft:
      return key::kCtrlLeft;
    case s::kCtrlRight:
      return key::kCtrlRight;
    case s::kF1:
      return key::kF1;
    default:
      break;
  }
  // F1 has its own code above, so F2 is one step past it and gives -1.
  if (scan > s::kF1 && scan <= s::kF10) return -(scan - s::kF1);  // F2..F10
  // Each block of ten counts down from its base: Shift+F10 lies nine past Shift+F1 and gives -19.
  if (scan >= s::kShiftF1 && scan < s::kShiftF1 + 10) return -10 - (scan - s::kShiftF1);
  if (scan >= s::kCtrlF1 && scan < s::kCtrlF1 + 10) return -20 - (scan - s::kCtrlF1);
  if (scan >= s::kAltF1 && scan < s::kAltF1 + 10) return -30 - (scan - s::kAltF1);
  return 256 + scan;
}

}  // namespace

int key_code(platform::KeyStroke stroke) {
  // Enhanced keyboards may report 0xE0 as the character of a cursor key. With a scan code it is
  // looked up; without one it is character 224.
  if (stroke.ascii != 0 && !(stroke.ascii == 0xE0 && stroke.scan != 0)) return stroke.ascii;
  return extended_code(stroke.scan);
}

}  // namespace tarsel::screen
