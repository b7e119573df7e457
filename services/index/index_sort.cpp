#include "services/index/index_sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/large_buffer.h"
#include "services/index/parallel_sort.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

std::uint64_t bytes_of(const char* key, std::size_t from, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    v = (v << 8) | (i < width ? static_cast<unsigned char>(key[i]) : 0u);
  return v;
}

void put_recno(char* at, std::uint32_t recno) { util::put_le32(at, recno); }

// Keys of up to 8 * Words bytes sort as Words big-endian numbers held in
// the entries themselves: no comparison and no copy looks at the keys
// block again, which the entries reach only out of order.
template <std::size_t Words>
struct WholeKeyEntry {
  std::uint64_t word[Words];
  std::uint32_t recno;
  bool operator<(const WholeKeyEntry& o) const {
    for (std::size_t w = 0; w < Words; ++w)
      if (word[w] != o.word[w]) return word[w] < o.word[w];
    return recno < o.recno;
  }
};

std::uint64_t big_endian_at(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

void put_big_endian(char* p, std::uint64_t v) {
  if (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Keys of one word: a least-significant-digit radix sort of entries[0, n)
// on sixteen bits at a time, through `other` (as long). It is stable, so
// equal keys keep the record order in which the entries were made; a digit
// that is the same in every key is passed over.
void radix_sort(WholeKeyEntry<1>* entries, WholeKeyEntry<1>* other, std::size_t n) {
  constexpr std::size_t kDigits = 1 << 16;
  std::vector<std::uint32_t> starts(kDigits + 1);
  WholeKeyEntry<1>* from = entries;
  WholeKeyEntry<1>* to = other;
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(starts.begin(), starts.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++starts[((from[i].word[0] >> shift) & 0xFFFF) + 1];
    if (std::find(starts.begin(), starts.end(), n) != starts.end()) continue;
    for (std::size_t d = 0; d < kDigits; ++d) starts[d + 1] += starts[d];
    for (std::size_t i = 0; i < n; ++i) to[starts[(from[i].word[0] >> shift) & 0xFFFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries) std::copy(from, from + n, entries);
}

// One-word keys merge by the key alone: the radix sort keeps equal keys in
// record order, and so do the merges.
struct FirstWordLess {
  bool operator()(const WholeKeyEntry<1>& a, const WholeKeyEntry<1>& b) const {
    return a.word[0] < b.word[0];
  }
};

// Longer keys: a radix sort from the first byte on. A stretch of entries
// whose keys agree over their first `depth` bytes is put in order of byte
// `depth` by a counting sort (which keeps the record order of equal bytes)
// into the other buffer, and each part of it with one byte value in turn
// from the next byte on, back and forth between the two buffers, so that
// nothing is copied back after each byte. A byte that is the same in the
// whole stretch is passed over without moving anything, which suits keys
// that many records share; a short stretch is sorted by comparison, and one
// whose keys are all equal is in record order already.
constexpr std::size_t kCompareBelow = 48;

template <std::size_t Words>
unsigned byte_at(const WholeKeyEntry<Words>& e, std::size_t depth) {
  return static_cast<unsigned>(e.word[depth / 8] >> (56 - 8 * (depth % 8))) & 0xFFu;
}

// Sorts the n entries at `at`, through `spare` (as long); the result is
// left at `at`, or at `spare` when `to_spare`.
template <std::size_t Words>
void radix_sort_from(WholeKeyEntry<Words>* at, WholeKeyEntry<Words>* spare, std::size_t n, std::size_t depth,
                     std::size_t width, bool to_spare) {
  std::size_t starts[257];
  for (; depth < width && n >= kCompareBelow; ++depth) {
    std::fill(std::begin(starts), std::end(starts), 0);
    for (std::size_t i = 0; i < n; ++i) ++starts[byte_at(at[i], depth) + 1];
    if (std::find(std::begin(starts), std::end(starts), n) != std::end(starts)) continue;
    for (std::size_t b = 0; b < 256; ++b) starts[b + 1] += starts[b];
    std::size_t next[256];
    std::copy(starts, starts + 256, next);
    for (std::size_t i = 0; i < n; ++i) spare[next[byte_at(at[i], depth)]++] = at[i];
    // The stretch is at `spare` now, and goes back to `at` when it is wanted there.
    for (std::size_t b = 0; b < 256; ++b)
      if (starts[b + 1] > starts[b])
        radix_sort_from(spare + starts[b], at + starts[b], starts[b + 1] - starts[b], depth + 1, width, !to_spare);
    return;
  }
  WholeKeyEntry<Words>* const result = to_spare ? spare : at;
  if (to_spare) std::copy(at, at + n, spare);
  if (depth < width) std::sort(result, result + n);
}

// The keys made into entries a stretch at a time, in a buffer small enough
// to stay in the processor's nearest cache.
constexpr std::size_t kKeysAtOnce = 256;

// The entry of the key at `key`, whose `width` bytes are followed by at
// least 8 * Words - width bytes that may be read: those bytes are not the
// key's, and the entry holds zeros in their place.
template <std::size_t Words>
void make_entry(const char* key, std::size_t width, std::uint32_t recno, WholeKeyEntry<Words>& e) {
  for (std::size_t w = 0; w < Words; ++w) e.word[w] = big_endian_at(key + 8 * w);
  if (const std::size_t past = 8 * Words - width; past > 0) e.word[Words - 1] &= ~std::uint64_t{0} << (8 * past);
  e.recno = recno;
}

// The entries of keys from..to-1 in order at `entries`, through `other`.
template <std::size_t Words>
void sort_whole_key_part(const KeysOf& keys_of, std::size_t width, std::size_t from, std::size_t to,
                         WholeKeyEntry<Words>* entries, WholeKeyEntry<Words>* other) {
  char keys[kKeysAtOnce * 32 + 8 * Words] = {};
  for (std::size_t first = from; first < to; first += kKeysAtOnce) {
    const std::size_t last = std::min(to, first + kKeysAtOnce);
    keys_of(first, last, keys);
    for (std::size_t i = first; i < last; ++i)
      make_entry<Words>(keys + (i - first) * width, width, static_cast<std::uint32_t>(i + 1), entries[i - from]);
  }
  if constexpr (Words == 1)
    radix_sort(entries, other, to - from);
  else
    radix_sort_from(entries, other, to - from, 0, width, false);
}

// Writes the keys and record numbers of entries from..to-1 of a part that
// ends at `to`. A key is stored as all its words, the bytes past its width
// landing on the next keys, which are stored after it; the last keys of the
// part, whose words would reach past it, are stored at their width.
template <std::size_t Words>
void write_entries(const WholeKeyEntry<Words>* entries, std::size_t from, std::size_t to, std::size_t width,
                   const SortedKeys& out) {
  const std::size_t spill = (8 * Words - width + width - 1) / width;  // the keys a store reaches past its own
  std::size_t i = from;
  for (; i + spill < to; ++i) {
    for (std::size_t w = 0; w < Words; ++w) put_big_endian(out.keys + i * width + 8 * w, entries[i].word[w]);
    put_recno(out.recnos + i * 4, entries[i].recno);
  }
  for (; i < to; ++i) {
    char padded[8 * Words];
    for (std::size_t w = 0; w < Words; ++w) put_big_endian(padded + 8 * w, entries[i].word[w]);
    std::memcpy(out.keys + i * width, padded, width);
    put_recno(out.recnos + i * 4, entries[i].recno);
  }
}

template <std::size_t Words>
void sort_whole_keys(const KeysOf& keys_of, std::size_t n, std::size_t width, std::size_t threads,
                     const SortedKeys& out, SortMemory* memory) {
  using Entry = WholeKeyEntry<Words>;
  const auto sort_part = [&](std::size_t from, std::size_t to, Entry* entries, Entry* other) {
    sort_whole_key_part<Words>(keys_of, width, from, to, entries, other);
  };
  const auto sorted = [&] {
    if constexpr (Words == 1)
      return parallel_sort<Entry>(n, threads, FirstWordLess{}, sort_part, memory);
    else
      return parallel_sort<Entry>(n, threads, std::less<Entry>{}, sort_part, memory);
  };
  EntryBuffer<Entry> entries = sorted();
  in_parallel_parts(n, threads, [&](std::size_t, std::size_t from, std::size_t to) {
    write_entries<Words>(entries.data(), from, to, width, out);
  });
  entries.give_back(memory);
}

// Keys past 32 bytes: their first sixteen bytes as two big-endian numbers, so that
// most comparisons need no look at the key itself.
constexpr std::size_t kPrefixBytes = 16;
struct PrefixEntry {
  std::uint64_t high, low;
  std::uint32_t recno;
};

void sort_by_prefix(const char* base, std::size_t n, std::size_t width, std::size_t threads,
                    const SortedKeys& out, SortMemory* memory) {
  const auto less = [base, width](const PrefixEntry& a, const PrefixEntry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const int c = std::memcmp(base + (a.recno - 1) * width + kPrefixBytes,
                              base + (b.recno - 1) * width + kPrefixBytes, width - kPrefixBytes);
    if (c != 0) return c < 0;
    return a.recno < b.recno;
  };
  EntryBuffer<PrefixEntry> entries = parallel_sort<PrefixEntry>(
      n, threads, less,
      [&](std::size_t from, std::size_t to, PrefixEntry* part, PrefixEntry*) {
        for (std::size_t i = from; i < to; ++i)
          part[i - from] = {bytes_of(base + i * width, 0, width), bytes_of(base + i * width, 8, width),
                            static_cast<std::uint32_t>(i + 1)};
        std::sort(part, part + (to - from), less);
      },
      memory);
  in_parallel_parts(n, threads, [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      std::memcpy(out.keys + i * width, base + (entries[i].recno - 1) * width, width);
      put_recno(out.recnos + i * 4, entries[i].recno);
    }
  });
  entries.give_back(memory);
}

}  // namespace

void sort_keys(const char* keys, std::size_t n, std::size_t width, std::size_t threads,
               const SortedKeys& out, SortMemory* memory) {
  if (width > 32) {
    sort_by_prefix(keys, n, width, std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(n, 1)), out, memory);
    return;
  }
  sort_keys_of([keys, width](std::size_t from, std::size_t to,
                             char* at) { std::memcpy(at, keys + from * width, (to - from) * width); },
               n, width, threads, out, memory);
}

void sort_keys_of(const KeysOf& keys_of, std::size_t n, std::size_t width, std::size_t threads,
                  const SortedKeys& out, SortMemory* memory) {
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(n, 1));
  switch ((width + 7) / 8) {
    case 1:
      sort_whole_keys<1>(keys_of, n, width, threads, out, memory);
      break;
    case 2:
      sort_whole_keys<2>(keys_of, n, width, threads, out, memory);
      break;
    case 3:
      sort_whole_keys<3>(keys_of, n, width, threads, out, memory);
      break;
    case 4:
      sort_whole_keys<4>(keys_of, n, width, threads, out, memory);
      break;
    default: {
      const platform::LargeBuffer keys(n * width);
      in_parallel_parts(n, threads, [&](std::size_t, std::size_t from, std::size_t to) {
        keys_of(from, to, keys.data() + from * width);
      });
      sort_by_prefix(keys.data(), n, width, threads, out, memory);
    }
  }
}

}  // namespace tarsel::tables
