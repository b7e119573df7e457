#pragma once
// A sort of n entries on several threads: the entries are made and sorted
// in contiguous parts side by side, one part to each thread, and the sorted
// parts are then merged two by two, round after round. Every thread takes
// part in every round: the output of a round is cut into one stretch for
// each thread, and the thread finds where its stretch begins in each of
// the two inputs by a binary search along the merge path (the line that
// a merge's output traces through its two inputs).
//
// A merge puts an entry of the earlier part before an equal one of the
// later part, so when the parts are in the order of the entries' making
// and each part's own sort is stable, the whole sort is stable.
//
// The cost: each entry is made and sorted once, in a part of n / threads
// entries, then copied once for each round (about log2(threads) rounds).
// Two buffers of n entries are held while it runs.
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/large_buffer.h"
#include "services/tables/parallel_parts.h"

namespace tarsel::tables {

// The buffers of sorts made one after the other (the runs of one index
// build), kept from one sort to the next: the system makes and clears the
// pages of each buffer once, not once for every sort.
class SortMemory {
 public:
  // A kept buffer of at least `bytes`, or a new one.
  platform::LargeBuffer take(std::size_t bytes) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->size() >= bytes) {
        platform::LargeBuffer buffer = std::move(*it);
        kept_.erase(it);
        return buffer;
      }
    return platform::LargeBuffer(bytes, platform::LargeBuffer::Pages::kHuge);
  }
  // Keeps a buffer for the next sort, unless the sorts to come are the last.
  void give_back(platform::LargeBuffer buffer) {
    if (keeping_) kept_.push_back(std::move(buffer));
  }
  // The next sort is the last: the buffers it gives back are let go of, so
  // that none is held while its result is written out.
  void keep_no_more() { keeping_ = false; }

 private:
  std::vector<platform::LargeBuffer> kept_;
  bool keeping_ = true;
};

// n entries of a plain type in a large buffer, left as the system gives
// them (or as an earlier sort left them) until they are written.
template <typename Entry>
class EntryBuffer {
  static_assert(std::is_trivially_copyable_v<Entry> && std::is_trivially_destructible_v<Entry>);

 public:
  explicit EntryBuffer(std::size_t n) : buffer_(n * sizeof(Entry), platform::LargeBuffer::Pages::kHuge) {}
  EntryBuffer(std::size_t n, SortMemory* memory)
      : buffer_(memory ? memory->take(n * sizeof(Entry))
                       : platform::LargeBuffer(n * sizeof(Entry), platform::LargeBuffer::Pages::kHuge)) {}
  Entry* data() const { return reinterpret_cast<Entry*>(buffer_.data()); }
  const Entry& operator[](std::size_t i) const { return data()[i]; }
  void swap(EntryBuffer& other) noexcept { std::swap(buffer_, other.buffer_); }
  // Gives the buffer to `memory` (when there is one) for the next sort.
  void give_back(SortMemory* memory) {
    if (memory) memory->give_back(std::move(buffer_));
  }

 private:
  platform::LargeBuffer buffer_;
};

// How many entries of `a` (na of them) are among the first `diagonal`
// entries of the merge of `a` and `b` (nb of them), entries of `a` going
// first among equal ones.
template <typename Entry, typename Less>
std::size_t merge_path_split(const Entry* a, std::size_t na, const Entry* b, std::size_t nb,
                             std::size_t diagonal, const Less& less) {
  std::size_t lo = diagonal > nb ? diagonal - nb : 0, hi = std::min(diagonal, na);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (!less(b[diagonal - 1 - mid], a[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Makes out[from, to) of the merge of the sorted runs a[0, na) and
// b[0, nb): only the stretch, found along the merge path.
template <typename Entry, typename Less>
void merge_stretch(const Entry* a, std::size_t na, const Entry* b, std::size_t nb, std::size_t from,
                   std::size_t to, Entry* out, const Less& less) {
  const std::size_t a_from = merge_path_split(a, na, b, nb, from, less);
  const std::size_t a_to = merge_path_split(a, na, b, nb, to, less);
  std::merge(a + a_from, a + a_to, b + (from - a_from), b + (to - a_to), out + from, less);
}

// One round: the runs between bounds[0] < bounds[1] < ... of `from`,
// merged two by two into `to` (a last run without a partner is copied);
// the bounds of the merged runs are returned.
template <typename Entry, typename Less>
std::vector<std::size_t> merge_round(const Entry* from, Entry* to, const std::vector<std::size_t>& bounds,
                                     std::size_t threads, const Less& less) {
  const std::size_t n = bounds.back();
  in_parallel_parts(n, threads, [&](std::size_t, std::size_t lo, std::size_t hi) {
    for (std::size_t run = 0; run + 1 < bounds.size(); run += 2) {
      const std::size_t start = bounds[run], middle = bounds[run + 1];
      const std::size_t end = run + 2 < bounds.size() ? bounds[run + 2] : middle;
      if (end <= lo || start >= hi) continue;
      merge_stretch(from + start, middle - start, from + middle, end - middle, std::max(lo, start) - start,
                    std::min(hi, end) - start, to + start, less);
    }
  });
  std::vector<std::size_t> merged;
  for (std::size_t run = 0; run < bounds.size(); run += 2) merged.push_back(bounds[run]);
  if (merged.back() != n) merged.push_back(n);
  return merged;
}

// Sorts n entries on `threads` threads (fewer when n is smaller) and
// returns them in order. sort_part(from, to, entries, scratch) is called
// for each part [from, to) on the part's thread: it makes entries
// from..to-1 at entries[0, to - from) in order, and may use scratch[0,
// to - from) meanwhile. `less` orders the entries for the merges. The
// buffers come from `memory` when given, and the scratch one goes back to
// it.
template <typename Entry, typename Less, typename SortPart>
EntryBuffer<Entry> parallel_sort(std::size_t n, std::size_t threads, const Less& less,
                                 const SortPart& sort_part, SortMemory* memory = nullptr) {
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(n, 1));
  // Each thread's first touch of its part maps the part.
  EntryBuffer<Entry> entries(n, memory), scratch(n, memory);
  std::vector<std::size_t> bounds(threads + 1);
  for (std::size_t part = 0; part <= threads; ++part) bounds[part] = part_start(n, threads, part);
  in_parallel_parts(n, threads, [&](std::size_t, std::size_t from, std::size_t to) {
    sort_part(from, to, entries.data() + from, scratch.data() + from);
  });
  while (bounds.size() > 2) {
    bounds = merge_round(entries.data(), scratch.data(), bounds, threads, less);
    entries.swap(scratch);
  }
  scratch.give_back(memory);
  return entries;
}

}  // namespace tarsel::tables
