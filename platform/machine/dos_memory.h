#pragma once
// DOS's memory functions on the model's chain of memory control blocks:
// allocation (first fit, or the largest free block as EXEC gives a
// program), freeing every block of an owner and shrinking a block. Every
// walk starts at the first MCB and fails with DOS error 7 (memory control
// blocks destroyed) at a header whose signature is neither 'M' nor 'Z', or
// whose size runs the block past the top of conventional memory or around
// the end of the address space onto the blocks before it.
#include <cstdint>

#include "platform/machine/memory.h"

namespace tarsel::machine {

inline constexpr std::uint16_t kMcbDestroyed = 7;
inline constexpr std::uint16_t kNoMemory = 8;
inline constexpr std::uint16_t kBadBlock = 9;

struct Allocation {
  std::uint16_t segment = 0;  // the block's first paragraph (its MCB + 1)
  std::uint16_t size = 0;     // paragraphs given
  std::uint16_t error = 0;    // 0, 7 or 8
  std::uint16_t largest = 0;  // the largest free block, for error 8
};

// `paragraphs` from the first free block that holds them (split off its
// front), owned by `owner`.
Allocation allocate_first_fit(Memory& mem, std::uint16_t paragraphs, std::uint16_t owner);
// The whole of the largest free block, if it holds at least `paragraphs`.
Allocation allocate_largest(Memory& mem, std::uint16_t paragraphs, std::uint16_t owner);
// 0 when the MCB at `mcb` is a block of the chain that someone owns; 7 for
// a damaged chain, 9 for a free block or one the chain does not hold.
std::uint16_t check_allocated_block(const Memory& mem, std::uint16_t mcb);
// Marks every block of `owner` free: 0 or 7.
std::uint16_t free_blocks_of(Memory& mem, std::uint16_t owner);
// Shrinks the block at `segment` to `paragraphs`, the rest becoming a free
// block after it.
void shrink_block(Memory& mem, std::uint16_t segment, std::uint16_t paragraphs);

}  // namespace tarsel::machine
