#pragma once
// Work over n items split into contiguous parts of nearly equal size, each
// part done on a thread of its own (the first on the calling thread, and
// any for which the system gives no thread), all of them finished when the
// call returns. An exception thrown by a part is passed on to the caller
// once every part has ended.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tarsel::tables {

// Below this many items for each thread, starting a thread costs more than
// it saves.
constexpr std::size_t kItemsPerThread = 16384;

// The threads worth using for n items with `cores` cores: at least 1.
inline std::size_t threads_worth(std::size_t n, std::size_t cores) {
  return std::max<std::size_t>(1, std::min(cores, n / kItemsPerThread));
}

// The first item of part `part` of `parts` over n items; part_start(n,
// parts, parts) is n.
inline std::size_t part_start(std::size_t n, std::size_t parts, std::size_t part) {
  return n / parts * part + n % parts * part / parts;  // n * part / parts without overflow
}

// Calls work(part, from, to) for every part of `parts` (at least 1) over
// n items, side by side; [from, to) is the part's stretch of the items.
template <typename Work>
void in_parallel_parts(std::size_t n, std::size_t parts, const Work& work) {
  parts = std::max<std::size_t>(1, parts);
  std::vector<std::exception_ptr> failures(parts);
  const auto run = [&](std::size_t part) {
    try {
      work(part, part_start(n, parts, part), part_start(n, parts, part + 1));
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> others;
    others.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) {
      try {
        others.emplace_back(run, part);
      } catch (const std::system_error&) {
        run(part);  // no thread to be had: the part is done here
      }
    }
    run(0);
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tarsel::tables
