#pragma once
// A size in bytes as the environment variables give it: a number, or a
// number with the unit K, M or G (either case), "64K", "200m", "1G".
#include <cstdint>
#include <optional>
#include <string>

namespace tarsel::util {

// The bytes; nullopt for a value that is not such a size (no digits, a
// sign, another unit, or more than 64 bits).
std::optional<std::uint64_t> byte_size(const std::string& text);

}  // namespace tarsel::util
