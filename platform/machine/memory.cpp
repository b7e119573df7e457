/*
 * Builds words, pointers, text and block copies on byte() and set_byte(), which mask each address
 * to 20 bits. Anything that runs past FFFFFh therefore goes on at 0, as in a word whose low byte
 * is at FFFFFh and high byte at 0.
 */
#include "platform/machine/memory.h"

#include <algorithm>
#include <cstring>

namespace tarsel::machine {

std::uint16_t Memory::word(std::uint32_t linear) const {
  return static_cast<std::uint16_t>(byte(linear) | (byte(linear + 1) << 8));
}

void Memory::set_word(std::uint32_t linear, std::uint16_t v) {
  set_byte(linear, static_cast<std::uint8_t>(v));
  set_byte(linear + 1, static_cast<std::uint8_t>(v >> 8));
}

void Memory::set_far_ptr(std::uint32_t linear, FarPtr p) {
  set_word(linear, p.off);
  set_word(linear + 2, p.seg);
}

void Memory::move(std::uint32_t to, std::uint32_t from, std::uint32_t count) {
  // memmove handles overlap but cannot wrap, so it serves only ranges that end inside the buffer.
  // Otherwise the whole source is read into a temporary before anything is written, which keeps
  // overlapping ranges correct across the wrap.
  if (to + count <= kMemoryBytes && from + count <= kMemoryBytes) {
    std::memmove(bytes_.data() + to, bytes_.data() + from, count);
    return;
  }
  std::vector<std::uint8_t> tmp(count);
  read(from, tmp);
  write(to, tmp);
}

void Memory::read(std::uint32_t from, std::span<std::uint8_t> out) const {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = byte(from + static_cast<std::uint32_t>(i));
}

void Memory::write(std::uint32_t to, std::span<const std::uint8_t> in) {
  for (std::size_t i = 0; i < in.size(); ++i) set_byte(to + static_cast<std::uint32_t>(i), in[i]);
}

void Memory::write_text(std::uint32_t to, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    set_byte(to + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
}

void Memory::fill(std::uint32_t to, std::uint32_t count, std::uint8_t v) {
  for (std::uint32_t i = 0; i < count; ++i) set_byte(to + i, v);
}

std::string Memory::asciiz(std::uint32_t from, std::size_t limit) const {
  std::string out;
  // Without a NUL the result is exactly limit bytes long.
  for (std::size_t i = 0; i < limit; ++i) {
    const auto c = byte(from + static_cast<std::uint32_t>(i));
    if (c == 0) break;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace tarsel::machine
