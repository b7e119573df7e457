/*
 * Records memory blocks from the MCB one paragraph below the current PSP upward, and stops at a
 * nonzero owner not above the root PSP. The block table, its count and the continues flag in the
 * resident part carry the result to the later steps.
 */
#include "runner/chain_walk.h"

namespace tarsel::runner {

std::uint16_t root_command_processor(const machine::Memory& mem, std::uint16_t psp) {
  std::uint16_t p = psp;
  for (int hops = 0; hops < 64; ++hops) {
    const auto parent = mem.word(machine::linear(p, machine::psp::kParent));
    if (parent == p) return p;
    p = parent;
  }
  return 0;
}

int walk_chain(RunnerState& s) {
  machine::Regs r;
  r.set_ah(0x51);
  const auto psp = s.dos(r).bx;
  s.set_word(resident::kPspSegment, psp);
  const auto root = root_command_processor(s.m.memory(), psp);
  s.set_word(resident::kBlockCount, 0);
  s.set_byte(resident::kChainContinues, 0);
  std::uint16_t seg = static_cast<std::uint16_t>(psp - 1);
  for (int count = 0;;) {
    const auto mcb = machine::read_mcb(s.m.memory(), seg);
    if (mcb.owner != 0 && mcb.owner <= root) {
      s.set_byte(resident::kChainContinues, 1);
      return count == 0 ? kChainInvalid : 0;
    }
    s.set_block(count, Block{seg, mcb.owner, mcb.size, mcb.owner == 0 ? Mark::kFree : Mark::kNone});
    s.set_word(resident::kBlockCount, static_cast<std::uint16_t>(++count));
    // The slot is filled before this test, so a chain of exactly kBlockSlots blocks is refused
    // even when its last block says 'Z'.
    if (count == kBlockSlots) return kChainTooLong;
    if (mcb.signature == 'Z') return 0;
    if (mcb.signature != 'M') return kChainInvalid;
    seg = static_cast<std::uint16_t>(seg + mcb.size + 1);
  }
}

}  // namespace tarsel::runner
