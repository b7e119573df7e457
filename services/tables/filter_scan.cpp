#include "services/tables/filter_scan.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/cores.h"
#include "services/tables/record_scope.h"

namespace tarsel::tables {
namespace {

// True when the filter may admit the record: it did, or its test failed.
bool may_admit(const Expression& filter, RecordScope& scope) {
  try {
    return filter.test(scope);
  } catch (...) {
    return true;
  }
}

// The chunks of [first, last] handed out in order to the threads; the
// lowest chunk that holds a candidate, and that candidate, win.
class ChunkRace {
 public:
  ChunkRace(std::uint32_t first, std::uint32_t last, std::uint32_t chunk)
      : first_(first), last_(last), chunk_(chunk) {}

  void run(const Table& table, Memory& memory, bool exact, const Expression& filter) {
    RecordScope scope(table, memory, exact);
    const std::uint64_t record_length = table.header().record_length;
    for (;;) {
      const std::uint64_t c = next_.fetch_add(1);
      const std::uint64_t from = first_ + c * chunk_;
      if (from > last_ || c > best_chunk_.load()) return;
      const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(last_, from + chunk_ - 1));
      // The pages read are let go of once kReleaseBytes of records and memos
      // lie behind, so that a pass over a large table keeps little of it
      // resident, however long its memos are. Each release costs every core
      // running a thread of the scan an interruption, so they are few.
      auto released = static_cast<std::uint32_t>(from);
      const auto release = [&](std::uint32_t through) {
        table.release_records(released, through);
        table.release_memo_text(scope.take_memo_span());
        released = through + 1;
      };
      for (auto r = static_cast<std::uint32_t>(from); r <= to; ++r) {
        scope.stand_on(r);
        if (may_admit(filter, scope)) {
          win(c, r);
          break;
        }
        if (std::uint64_t{r - released + 1} * record_length + scope.memo_span_size() >= kReleaseBytes) release(r);
      }
      release(to);
    }
  }

  std::uint32_t result() const { return best_chunk_.load() == kNone ? last_ + 1 : found_; }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  static constexpr std::uint64_t kReleaseBytes = std::uint64_t{1} << 20;
  void win(std::uint64_t c, std::uint32_t recno) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (c < best_chunk_.load()) {
      best_chunk_.store(c);
      found_ = recno;
    }
  }

  const std::uint32_t first_, last_, chunk_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> best_chunk_{kNone};
  std::mutex mutex_;
  std::uint32_t found_ = 0;
};

}  // namespace

ScanAhead machine_scan_ahead() {
  ScanAhead ahead;
  ahead.threads = platform::usable_cores();
  return ahead;
}

std::uint32_t FilterScan::first_candidate(const Table& table, Memory& memory, bool exact, std::uint32_t first,
                                          std::uint32_t last) {
  if (first > last) return last + 1;
  const std::uint64_t chunks = (std::uint64_t{last} - first) / ahead_.chunk_records + 1;
  const auto threads = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(1u, ahead_.threads), chunks));
  while (copies_.size() < threads) copies_.push_back(std::make_unique<Expression>(Expression::compile(text_)));
  ChunkRace race(first, last, std::max<std::uint32_t>(1, ahead_.chunk_records));
  {
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t)
      workers.emplace_back([&, t] { race.run(table, memory, exact, *copies_[t]); });
    race.run(table, memory, exact, *copies_[0]);
  }
  return race.result();
}

}  // namespace tarsel::tables
