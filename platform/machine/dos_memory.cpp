/*
 * Allocates, frees and shrinks blocks in the model's chain of memory control blocks (MCBs). Each
 * header takes one paragraph just before its block, and owner 0 marks the block free. Searches and
 * checks go through walk(), which validates headers as it advances, and split() cuts off the
 * unused end of a block. The state lives in the model's memory, so no copy of it is kept here.
 */
#include "platform/machine/dos_memory.h"

#include <functional>

#include "platform/machine/layout.h"

namespace tarsel::machine {

namespace {

// Bounds the walk: a chain with more headers than this is reported as destroyed.
constexpr int kWalkLimit = 4096;

// Calls `visit` for every MCB of the chain until it returns true or the
// chain ends: 0, or 7 for a damaged header.
std::uint16_t walk(const Memory& mem, const std::function<bool(std::uint16_t, const Mcb&)>& visit) {
  std::uint16_t seg = addr::kFirstMcb;
  for (int guard = 0; guard < kWalkLimit; ++guard) {
    const auto mcb = read_mcb(mem, seg);
    if (mcb.signature != 'M' && mcb.signature != 'Z') return kMcbDestroyed;
    // Computed in 32 bits so that a damaged size cannot wrap round to a low segment and pass the
    // check below.
    const std::uint32_t next = std::uint32_t{seg} + mcb.size + 1;
    if (next > addr::kTopOfConventional || (mcb.signature == 'M' && next == addr::kTopOfConventional))
      return kMcbDestroyed;
    if (visit(seg, mcb)) return 0;
    if (mcb.signature == 'Z') return 0;
    seg = static_cast<std::uint16_t>(next);
  }
  return kMcbDestroyed;
}

// The rest needs a paragraph for its own header: cutting 100 paragraphs to 60 puts a free block of
// 39 at seg + 61. It inherits the signature, so a last block's Z moves to the new end of the
// chain.
void split(Memory& mem, std::uint16_t seg, const Mcb& mcb, std::uint16_t paragraphs) {
  if (mcb.size <= paragraphs) return;
  const auto rest = static_cast<std::uint16_t>(seg + paragraphs + 1);
  write_mcb(mem, rest, {mcb.signature, 0, static_cast<std::uint16_t>(mcb.size - paragraphs - 1)});
  write_mcb(mem, seg, {'M', mcb.owner, paragraphs});
}

}  // namespace

Allocation allocate_first_fit(Memory& mem, std::uint16_t paragraphs, std::uint16_t owner) {
  Allocation out;
  std::uint16_t found = 0;
  out.error = walk(mem, [&](std::uint16_t seg, const Mcb& mcb) {
    if (mcb.owner != 0) return false;
    // When nothing fits, the whole chain has been seen and this is the largest free block; after a
    // success it covers just the blocks up to the one taken.
    if (mcb.size > out.largest) out.largest = mcb.size;
    if (mcb.size < paragraphs) return false;
    found = seg;
    return true;
  });
  if (out.error) return out;
  if (!found) {
    out.error = kNoMemory;
    return out;
  }
  auto mcb = read_mcb(mem, found);
  mcb.owner = owner;
  write_mcb(mem, found, mcb);
  split(mem, found, mcb, paragraphs);
  out.segment = static_cast<std::uint16_t>(found + 1);
  out.size = paragraphs < mcb.size ? paragraphs : mcb.size;
  return out;
}

Allocation allocate_largest(Memory& mem, std::uint16_t paragraphs, std::uint16_t owner) {
  Allocation out;
  std::uint16_t best = 0;
  out.error = walk(mem, [&](std::uint16_t seg, const Mcb& mcb) {
    // A strict comparison keeps the lowest of equally large blocks.
    if (mcb.owner == 0 && (best == 0 || mcb.size > out.largest)) {
      best = seg;
      out.largest = mcb.size;
    }
    return false;
  });
  if (out.error) return out;
  if (!best || out.largest < paragraphs) {
    out.error = kNoMemory;
    return out;
  }
  auto mcb = read_mcb(mem, best);
  mcb.owner = owner;
  write_mcb(mem, best, mcb);
  out.segment = static_cast<std::uint16_t>(best + 1);
  // The block is handed out whole, so size may exceed the paragraphs asked for.
  out.size = mcb.size;
  return out;
}

std::uint16_t check_allocated_block(const Memory& mem, std::uint16_t mcb) {
  bool found = false, owned = false;
  const auto error = walk(mem, [&](std::uint16_t seg, const Mcb& m) {
    if (seg != mcb) return false;
    found = true;
    owned = m.owner != 0;
    return true;
  });
  if (error) return error;
  return found && owned ? 0 : kBadBlock;
}

// On a damaged chain, the blocks before the damage are already freed when the error comes back.
std::uint16_t free_blocks_of(Memory& mem, std::uint16_t owner) {
  return walk(mem, [&](std::uint16_t seg, const Mcb& mcb) {
    if (mcb.owner == owner) write_mcb(mem, seg, {mcb.signature, 0, mcb.size});
    return false;
  });
}

void shrink_block(Memory& mem, std::uint16_t segment, std::uint16_t paragraphs) {
  // Callers pass the block's first paragraph; its header is one below. A size not smaller than the
  // present one changes nothing.
  const auto seg = static_cast<std::uint16_t>(segment - 1);
  split(mem, seg, read_mcb(mem, seg), paragraphs);
}

}  // namespace tarsel::machine
