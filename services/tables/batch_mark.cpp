/*
 * Chains one hash over the table file's bytes and then the memo file's, so a change in either
 * alters the running value.
 */
#include "services/tables/batch_mark.h"

#include <string_view>

namespace tarsel::tables {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  return h;
}

}  // namespace

std::uint64_t batch_mark(const Table& batch) {
  const std::uint64_t h = fnv1a(batch.memo_bytes(), fnv1a(batch.file_bytes(), kFnvOffset));
  // A hash of 0 becomes 1, because append_from() passes 0 for an append that has no mark.
  return h != 0 ? h : 1;
}

}  // namespace tarsel::tables
