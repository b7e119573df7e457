#pragma once
// The 1 MiB of a real-mode PC as bytes. Addresses wrap at 1 MiB as they do on
// the 8086. Words are little-endian.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/regs.h"

namespace tarsel::machine {

inline constexpr std::uint32_t kMemoryBytes = 1u << 20;

class Memory {
 public:
  Memory() : bytes_(kMemoryBytes, 0) {}

  std::uint8_t byte(std::uint32_t linear) const { return bytes_[linear & 0xFFFFF]; }
  void set_byte(std::uint32_t linear, std::uint8_t v) { bytes_[linear & 0xFFFFF] = v; }
  std::uint16_t word(std::uint32_t linear) const;
  void set_word(std::uint32_t linear, std::uint16_t v);
  FarPtr far_ptr(std::uint32_t linear) const { return {word(linear), word(linear + 2)}; }
  void set_far_ptr(std::uint32_t linear, FarPtr p);

  std::uint8_t byte(FarPtr p) const { return byte(p.linear()); }
  std::uint16_t word(FarPtr p) const { return word(p.linear()); }

  // Copies between places in the model (overlap allowed) and to or from host
  // buffers.
  void move(std::uint32_t to, std::uint32_t from, std::uint32_t count);
  void read(std::uint32_t from, std::span<std::uint8_t> out) const;
  void write(std::uint32_t to, std::span<const std::uint8_t> in);
  void write_text(std::uint32_t to, std::string_view text);
  void fill(std::uint32_t to, std::uint32_t count, std::uint8_t v);
  // A NUL-terminated string starting at `from` (at most `limit` bytes).
  std::string asciiz(std::uint32_t from, std::size_t limit = 256) const;

  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

inline std::uint32_t linear(std::uint16_t seg, std::uint16_t off = 0) { return FarPtr{off, seg}.linear(); }

}  // namespace tarsel::machine
