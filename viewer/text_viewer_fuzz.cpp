// Fuzzes the text viewer's block logic: the first bytes of the input set the
// window, the mode, the step, the line width and the start line, then comes
// a count of keys and the keys (each byte picks a movement key or a
// character), and the rest of the input is the file. The viewer must keep
// to the file's data (the sanitizers check that) and draw nothing outside
// its window.
//
// Layout: top row, bottom row, left column, right column (one byte each,
// taken modulo a range a little wider than the screen), plain mode (low
// bit), step, maximum width, start line (two bytes, little-endian), number
// of keys, the keys, the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "viewer/dispfile.h"

namespace {

namespace scan = tarsel::platform::scan;
using tarsel::platform::KeyStroke;

constexpr std::uint8_t kScans[] = {scan::kUp,       scan::kDown,     scan::kPgUp,     scan::kPgDn,
                                   scan::kLeft,     scan::kRight,    scan::kHome,     scan::kEnd,
                                   scan::kCtrlPgDn, scan::kCtrlPgUp, scan::kCtrlLeft, scan::kCtrlRight};
constexpr char kUnseen = '#';

KeyStroke key_of(std::uint8_t byte) {
  if (byte < 0xC0) return KeyStroke{0, kScans[byte % std::size(kScans)]};
  return KeyStroke{static_cast<std::uint8_t>(byte - 0xC0 + ' '), 0};  // a character (not an exit key)
}

// Takes bytes from the front of the input; 0 once it is used up.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  int byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A value in low..high from one byte.
  int in_range(int low, int high) { return low + byte() % (high - low + 1); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

tarsel::viewer::ViewerArgs args_from(InputBytes& in) {
  tarsel::viewer::ViewerArgs args;
  args.top_row = in.in_range(-2, 26);
  args.bottom_row = in.in_range(-2, 26);
  args.left_col = in.in_range(-2, 81);
  args.right_col = in.in_range(-2, 81);
  args.plain = (in.byte() & 1) != 0;
  args.step = in.in_range(-3, 252);
  args.max_width = in.in_range(-3, 252) + (args.step & 3) * 8;
  args.start_line = in.byte();
  args.start_line += in.byte() * 256;
  args.normal_attr = 0x17;
  args.bar_attr = 0x71;
  args.exit_keys = "\x1b";
  return args;
}

// The window as the viewer takes it: clamped to the screen, never inverted.
bool inside(const tarsel::viewer::ViewerArgs& a, int row, int col) {
  const int top = std::clamp(a.top_row, 0, tarsel::platform::kRows - 1);
  const int bottom = std::clamp(a.bottom_row, top, tarsel::platform::kRows - 1);
  const int left = std::clamp(a.left_col, 0, tarsel::platform::kCols - 1);
  const int right = std::clamp(a.right_col, left, tarsel::platform::kCols - 1);
  return row >= top && row <= bottom && col >= left && col <= right;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarsel::testing::TempDir dir;
  InputBytes in(data, size);
  const tarsel::viewer::ViewerArgs args = args_from(in);
  std::deque<KeyStroke> keys;
  for (int n = in.byte(); n > 0; --n) keys.push_back(key_of(static_cast<std::uint8_t>(in.byte())));
  dir.write("FUZZ.TXT", in.rest());

  tarsel::platform::Cells cells{};
  for (auto& cell : cells) cell.ch = kUnseen;
  const tarsel::viewer::ViewerIo io{cells, [](tarsel::platform::CursorState) {},
                                    [&keys]() -> std::optional<KeyStroke> {
                                      if (keys.empty()) return std::nullopt;
                                      const KeyStroke k = keys.front();
                                      keys.pop_front();
                                      return k;
                                    }};
  (void)tarsel::viewer::view_file(dir / "FUZZ.TXT", args, io);
  for (int row = 0; row < tarsel::platform::kRows; ++row)
    for (int col = 0; col < tarsel::platform::kCols; ++col)
      if (!inside(args, row, col) && tarsel::platform::cell_at(cells, row, col).ch != kUnseen) std::abort();
  return 0;
}
