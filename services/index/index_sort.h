#pragma once
// The sort of an index build: the keys of records 1..n, each `width` bytes,
// put in ascending byte order, equal keys in record order, on `threads`
// threads (see parallel_sort.h); the result is the same for any number of
// threads. How a key is sorted depends on its width:
// - up to 8 bytes: as a big-endian number, by a radix sort on sixteen bits
//   at a time;
// - up to 32 bytes: as up to four such numbers, by a radix sort from the
//   first byte on that passes over a byte shared by every key in a stretch
//   and sorts short stretches by comparison;
// - longer: by comparison, the first sixteen bytes held as two numbers so
//   that most comparisons do not look at the key itself.
#include <cstddef>
#include <functional>

namespace tarsel::tables {

// Where the sort puts its result: the n keys in order, and entry by entry
// their record numbers (four bytes each, little-endian).
struct SortedKeys {
  char* keys;
  char* recnos;
};

class SortMemory;  // see parallel_sort.h

// `memory`, when given, lends the sort its buffers and keeps them for the
// next sort.
void sort_keys(const char* keys, std::size_t n, std::size_t width, std::size_t threads,
               const SortedKeys& out, SortMemory* memory = nullptr);

// Writes the keys of records from + 1 .. to, `width` bytes each, at `out`.
// The sort calls it from its threads at once, for stretches that do not
// overlap.
using KeysOf = std::function<void(std::size_t from, std::size_t to, char* out)>;

// The same sort of keys made as the sort goes: keys of up to 32 bytes go
// straight into its entries a short stretch at a time, so that the keys of
// all the records are never held together; longer ones are made first.
void sort_keys_of(const KeysOf& keys_of, std::size_t n, std::size_t width, std::size_t threads,
                  const SortedKeys& out, SortMemory* memory = nullptr);

}  // namespace tarsel::tables
