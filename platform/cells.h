#pragma once
// The 80x25 text display: one code page 437 character and one colour
// attribute per cell (foreground in the low four bits, background and blink
// in the high four), as the display memory of a PC colour adapter holds it.
#include <array>
#include <cstdint>

namespace tarsel::platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

using Cells = std::array<Cell, kRows * kCols>;

inline Cell& cell_at(Cells& cells, int row, int col) { return cells[row * kCols + col]; }
inline const Cell& cell_at(const Cells& cells, int row, int col) { return cells[row * kCols + col]; }

}  // namespace tarsel::platform
