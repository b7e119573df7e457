#include "services/index/index_budget.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "util/byte_size.h"

namespace tarsel::tables {
namespace {

// MemAvailable of /proc/meminfo in bytes; the cap when it cannot be read.
std::size_t memory_available() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  std::size_t kilobytes = 0;
  while (meminfo >> name >> kilobytes) {
    if (name == "MemAvailable:") return kilobytes << 10;
    meminfo.ignore(64, '\n');
  }
  return kIndexMemoryCap;
}

// The bytes of one sort entry of a key of `width` bytes: keys of up to 32
// bytes are held whole in words, longer ones by a sixteen-byte prefix.
std::size_t entry_bytes(std::size_t width) {
  return width <= 32 ? 8 * ((width + 7) / 8) + 8 : 24;
}

}  // namespace

std::size_t index_memory_budget(std::optional<std::string_view> variable) {
  if (variable)
    if (const auto bytes = util::byte_size(std::string(*variable)); bytes && *bytes > 0 && *bytes <= SIZE_MAX)
      return static_cast<std::size_t>(*bytes);
  return std::min(memory_available() / 2, kIndexMemoryCap);
}

std::size_t in_memory_build_bytes(std::size_t records, std::size_t width) {
  // The keys stay while the sort holds its entries and their scratch copy,
  // and then while the entries are written out as the index.
  const std::size_t entry = entry_bytes(width);
  return records * (width + entry + std::max(entry, width + 4));
}

std::size_t run_bytes(std::size_t records, std::size_t width) {
  return records * (width + (width + 4) + 2 * entry_bytes(width));
}

}  // namespace tarsel::tables
