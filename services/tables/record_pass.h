#pragma once
// A pass over the records of a work area's order (record order, or index
// order from a position on), on several threads: each thread takes the
// next chunk of positions, tests the filter with a compiled copy of its own
// and makes its part of the output from each admitted record; the calling
// thread takes the chunks' parts in order. A chunk waits for its turn once
// `window` chunks are ahead of the one taken last, which bounds the memory.
//
// An index entry naming no record is passed over, as the ordinary skip does.
// A filter test or a part that fails stops the pass: run() returns that
// position, after the parts before it, and
// the caller goes on from there the ordinary way (which meets the failure
// again and reports it as always). The threads only read: nothing may
// change the table, the index or the memory values until run() returns.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cores.h"
#include "services/tables/expr_expression.h"
#include "services/tables/index_file.h"
#include "services/tables/record_scope.h"
#include "services/tables/table.h"

namespace tarsel::tables {

struct PassOrder {
  const Table& table;
  const IndexFile* index = nullptr;  // record order when null
  std::size_t from = 0;              // the first position
  const Expression* filter = nullptr;
  Memory* memory = nullptr;  // the caller's scope's, for the filter
  bool exact = false;
};

struct PassOptions {
  unsigned threads = platform::usable_cores();
  std::size_t chunk_positions = 4096;
  std::size_t window = 64;
};

inline constexpr std::size_t kPassThrough = static_cast<std::size_t>(-1);

// A Chunk has clear(). `produce(const RecordScope&, Chunk&)` on a worker for each admitted record;
// `consume(Chunk&)` on the caller's thread for each chunk in order. Returns
// kPassThrough when every position was passed, else the position to go on from.
template <class Chunk, class Produce, class Consume>
std::size_t run_record_pass(const PassOrder& order, const PassOptions& options, Produce&& produce,
                            Consume&& consume);

// ---- implementation -------------------------------------------------------

namespace pass_detail {

template <class Chunk>
struct Slot {
  Chunk chunk{};
  std::size_t failed_at = kPassThrough;
  bool ready = false;
};

// Lets go of the mapped pages a chunk read: in record order its records and
// memos lie together; in index order they lie anywhere, so the worker that
// finishes every window-th chunk lets go of the whole maps instead (the
// others go on reading: a page let go of is simply mapped again).
inline void release_chunk(const PassOrder& order, std::size_t first, std::size_t last, RecordScope& scope) {
  const std::string_view memos = scope.take_memo_span();
  if (order.index) return;
  order.table.release_records(static_cast<std::uint32_t>(first + 1), static_cast<std::uint32_t>(last + 1));
  order.table.release_memo_text(memos);
}

}  // namespace pass_detail

template <class Chunk, class Produce, class Consume>
std::size_t run_record_pass(const PassOrder& order, const PassOptions& options, Produce&& produce,
                            Consume&& consume) {
  const std::size_t n = order.index ? order.index->size() : order.table.record_count();
  if (order.from >= n) return kPassThrough;
  const std::size_t size = std::max<std::size_t>(1, options.chunk_positions);
  const std::size_t chunks = (n - order.from + size - 1) / size;
  const std::size_t window = std::max<std::size_t>(1, options.window);
  std::vector<pass_detail::Slot<Chunk>> slots(window);
  std::mutex mutex;
  std::condition_variable chunk_ready;  // the consumer waits for its next chunk
  std::condition_variable room;         // the workers wait for a free slot
  std::size_t taken = 0, consumed = 0;
  std::size_t working = 0;  // workers that have not run out of chunks yet
  bool stop = false;

  const auto work = [&] {
    std::optional<Expression> filter;
    if (order.filter) filter.emplace(Expression::compile(order.filter->text()));
    RecordScope scope(order.table, *order.memory, order.exact);
    for (;;) {
      std::size_t c = 0;
      bool none_left = false, last_out = false;
      {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [&] { return stop || taken >= chunks || taken < consumed + window; });
        if (stop) return;
        none_left = taken >= chunks;
        if (none_left)
          last_out = --working == 0;
        else
          c = taken++;
      }
      if (none_left) {
        // The last worker out lets go of what the final chunks read, while
        // the consumer still takes them.
        if (last_out && order.index) order.table.release_maps();
        return;
      }
      pass_detail::Slot<Chunk>& slot = slots[c % window];
      slot.chunk.clear();  // keeps what it holds allocated for the next chunk
      slot.failed_at = kPassThrough;
      const std::size_t first = order.from + c * size, last = std::min(n, first + size) - 1;
      for (std::size_t pos = first; pos <= last; ++pos) {
        try {
          const std::uint32_t recno = order.index ? order.index->recno(pos) : static_cast<std::uint32_t>(pos + 1);
          if (recno > order.table.record_count()) continue;
          scope.stand_on(recno);
          if (filter && !filter->test(scope)) continue;
          produce(std::as_const(scope), slot.chunk);
        } catch (...) {
          slot.failed_at = pos;
          break;
        }
      }
      pass_detail::release_chunk(order, first, last, scope);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        slot.ready = true;
      }
      chunk_ready.notify_one();
      if (order.index && c % window == window - 1) order.table.release_maps();
    }
  };

  std::vector<std::jthread> workers;
  const auto finish = [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    room.notify_all();
    workers.clear();  // joins
  };
  try {
    const std::size_t threads = std::min<std::size_t>(std::max(1u, options.threads), chunks);
    working = threads;
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::size_t c = 0; c < chunks; ++c) {
      pass_detail::Slot<Chunk>& slot = slots[c % window];
      {
        std::unique_lock<std::mutex> lock(mutex);
        chunk_ready.wait(lock, [&] { return slot.ready; });
      }
      consume(slot.chunk);
      if (slot.failed_at != kPassThrough) {
        const std::size_t at = slot.failed_at;
        finish();
        return at;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        slot.ready = false;
        ++consumed;
      }
      room.notify_one();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return kPassThrough;
}

}  // namespace tarsel::tables
