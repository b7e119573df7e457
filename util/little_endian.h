#pragma once
// Little-endian integers in bytes, as the table, memo, index and variable
// files store them: read from and written to any byte position, whatever
// its alignment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarsel::util {

// The `bytes` (at most 8) bytes at `p`, least significant first.
inline std::uint64_t get_little_endian(const void* p, std::size_t bytes) {
  const auto* u = static_cast<const unsigned char*>(p);
  std::uint64_t v = 0;
  for (std::size_t i = bytes; i > 0; --i) v = (v << 8) | u[i - 1];
  return v;
}
inline std::uint16_t get_le16(const void* p) { return static_cast<std::uint16_t>(get_little_endian(p, 2)); }
inline std::uint32_t get_le32(const void* p) { return static_cast<std::uint32_t>(get_little_endian(p, 4)); }
inline std::uint64_t get_le64(const void* p) { return get_little_endian(p, 8); }

// Writes the low `bytes` (at most 8) bytes of `v` at `p`, least significant first.
inline void put_little_endian(void* p, std::uint64_t v, std::size_t bytes) {
  auto* u = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < bytes; ++i) u[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
inline void put_le16(void* p, std::uint16_t v) { put_little_endian(p, v, 2); }
inline void put_le32(void* p, std::uint32_t v) { put_little_endian(p, v, 4); }
inline void put_le64(void* p, std::uint64_t v) { put_little_endian(p, v, 8); }

// The low `bytes` bytes of `v`, least significant first, as a string.
inline std::string little_endian_bytes(std::uint64_t v, std::size_t bytes) {
  std::string out(bytes, '\0');
  put_little_endian(out.data(), v, bytes);
  return out;
}

}  // namespace tarsel::util
