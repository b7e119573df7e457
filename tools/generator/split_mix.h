#pragma once
// A small, fast, deterministic random generator (SplitMix64): the same seed
// always gives the same catalogue.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::generator {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  template <std::size_t N>
  std::string pick(const std::array<std::string_view, N>& a) {
    return std::string(a[below(N)]);
  }

 private:
  std::uint64_t state_;
};

}  // namespace tarsel::generator
