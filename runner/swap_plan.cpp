/*
 * Plans one swap in the runner state: plan_swap marks the blocks and fills the plan, and
 * is_given_up later answers from those marks and that plan. Blocks are taken from the top of
 * memory down until the need is used up, the application's own block last. The block table must
 * already hold at least one block.
 */
#include "runner/swap_plan.h"

#include <algorithm>

namespace tarsel::runner {

std::uint32_t need_for_kilobytes(std::uint32_t kilobytes) {
  if (kilobytes == 0) return 0xFFFF;
  // 256 gives 260 x 64 = 16,640 paragraphs; from 1,020 the result is held at FFFFh.
  return std::min<std::uint32_t>((kilobytes + 4) * 64, 0xFFFF);
}

void plan_swap(RunnerState& s, std::uint32_t kilobytes) {
  Plan p;
  const bool copy_free = s.settings().copy_free_blocks;
  const int count = s.block_count();
  p.need = static_cast<std::uint16_t>(need_for_kilobytes(kilobytes));
  p.resident_size = resident::kParagraphs;
  p.relocation = static_cast<std::uint16_t>(s.psp() + 0x10);
  const auto last = s.block(count - 1);
  p.end = static_cast<std::uint16_t>(last.mcb + last.size);
  p.first_given_up = static_cast<std::uint16_t>(p.relocation + p.resident_size);

  std::uint32_t n = p.need;
  for (int i = count - 1; i >= 0 && n != 0; --i) {
    auto b = s.block(i);
    if (b.size == 0) continue;
    if (i != 0) {
      if (b.size <= n) {
        n -= b.size;
        // A free block counts toward the need, but unless free blocks are copied it keeps its mark
        // and adds nothing to the total.
        if (b.mark != Mark::kFree || copy_free) {
          b.mark = Mark::kWhole;
          p.total += b.size;
          s.set_block(i, b);
        }
        continue;
      }
      if (b.mark == Mark::kFree && !copy_free) break;
      b.mark = Mark::kTopPart;
      p.copied = static_cast<std::uint16_t>(n);
      // The upper end goes: with 1,000 paragraphs and 300 still needed, 700 stay and the given-up
      // part starts at mcb + 701.
      p.kept = static_cast<std::uint16_t>(b.size - n);
      p.first_given_up = static_cast<std::uint16_t>(b.mcb + 1 + p.kept);
      p.total += n;
      s.set_block(i, b);
      break;
    }
    // The application's own block: from F to its last paragraph.
    const std::uint32_t last_paragraph = static_cast<std::uint32_t>(b.mcb) + b.size;
    const std::uint32_t giveable =
        last_paragraph >= p.first_given_up ? last_paragraph - p.first_given_up + 1 : 0;
    p.copied = static_cast<std::uint16_t>(std::min<std::uint32_t>({giveable, n, b.size}));
    p.kept = static_cast<std::uint16_t>(b.size - p.copied);
    p.first_given_up = static_cast<std::uint16_t>(b.mcb + 1 + p.kept);
    b.mark = Mark::kTopPart;
    p.total += p.copied;
    s.set_block(i, b);
    break;
  }
  // When given-up memory starts below the end of the resident part's home, that part must move
  // down, and the paragraphs it lands on need saving too.
  if (p.first_given_up < static_cast<std::uint32_t>(s.home()) + p.resident_size) {
    p.relocate = true;
    p.total += p.resident_size;
  }
  s.set_plan(p);
}

bool is_given_up(const RunnerState& s, std::uint16_t paragraph) {
  const auto p = s.plan();
  // The moved resident part overwrites D up to D + R whether or not the
  // application's block gives anything up, so that stretch always counts.
  if (p.relocate && paragraph >= p.relocation &&
      paragraph <= static_cast<std::uint32_t>(p.relocation) + p.resident_size + 1)
    return true;
  const int count = s.block_count();
  for (int i = 0; i < count; ++i) {
    const auto b = s.block(i);
    if (paragraph < b.mcb) return false;
    // The paragraph just past a block, the next one's header, is judged with this block.
    if (paragraph > static_cast<std::uint32_t>(b.mcb) + b.size + 1) continue;
    switch (b.mark) {
      case Mark::kWhole:
        return true;
      case Mark::kTopPart:
        return paragraph >= p.first_given_up ||
               (p.relocate && paragraph <= static_cast<std::uint32_t>(p.relocation) + p.resident_size + 1);
      default:
        return false;
    }
  }
  return false;
}

}  // namespace tarsel::runner
