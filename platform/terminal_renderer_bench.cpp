/*
 * Measures the time that screen updates and key decoding take. Both drawing benchmarks keep one
 * renderer across passes, because an update depends on what was sent before. They also report the
 * size of the last update in bytes, so a change in output shows beside the time.
 */
#include <benchmark/benchmark.h>

#include "platform/key_decoder.h"
#include "platform/terminal_renderer.h"

namespace tarsel::platform {
namespace {

// The attribute depends only on the row, so a full update sends one attribute sequence for each
// row. Seeds 1 and 2 give every cell a different character.
Cells patterned(int seed) {
  Cells cells{};
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cell{static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 256),
                    static_cast<std::uint8_t>((i / 80 + static_cast<std::size_t>(seed)) % 128)};
  return cells;
}

// Every cell changes: the cost of a full repaint (after a resize or a stop).
void BM_RenderFullScreen(benchmark::State& state) {
  const Cells a = patterned(1), b = patterned(2);
  TerminalRenderer r;
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    r.invalidate();
    bytes = r.update(flip ? a : b, {}).size();
    flip = !flip;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFullScreen);

// One row changes, as when a browse moves its bar.
void BM_RenderOneRowChanged(benchmark::State& state) {
  Cells cells = patterned(1);
  TerminalRenderer r;
  r.update(cells, {});
  std::size_t bytes = 0;
  std::uint8_t n = 0;
  for (auto _ : state) {
    // Successive values of n always differ, even at the wrap from 255 to 0, so all 80 cells of the
    // row are sent again on each pass.
    for (int c = 0; c < kCols; ++c) cell_at(cells, 12, c).attr = n;
    ++n;
    bytes = r.update(cells, {}).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderOneRowChanged);

void BM_DecodeKeys(benchmark::State& state) {
  const std::string input = "abc\x1b[A\x1b[6;5~\xc3\xa9\x1bOP\r";
  for (auto _ : state) {
    KeyDecoder d;
    d.feed(input);
    int n = 0;
    while (d.next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_DecodeKeys);

}  // namespace
}  // namespace tarsel::platform
