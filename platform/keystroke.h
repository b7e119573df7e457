#pragma once
// One key as the PC keyboard BIOS reports it: the character code and the scan
// code. Ordinary characters carry their code page 437 byte in `ascii`;
// extended keys (cursor keys, function keys, Alt combinations) have ascii 0
// and the BIOS scan code in `scan` (Up 48h, Ctrl+PgDn 76h, F1 3Bh, ...).
// The screen services and the text-file viewer each map these to their own
// key codes.
#include <cstdint>

namespace tarsel::platform {

struct KeyStroke {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  bool operator==(const KeyStroke&) const = default;
};

namespace scan {
inline constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C;
inline constexpr std::uint8_t kF1 = 0x3B, kF10 = 0x44, kHome = 0x47, kUp = 0x48, kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52, kDel = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
inline constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77, kCtrlPgUp = 0x84;
}  // namespace scan

}  // namespace tarsel::platform
