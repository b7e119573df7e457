#include "services/tables/filter_scan.h"

#include <algorithm>
#include <optional>

#include "services/tables/ordered_pass.h"
#include "services/tables/pages_behind.h"
#include "services/tables/record_scope.h"
#include "services/tables/search_look.h"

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

// One thread's part of a scan: each chunk of [first, last] is tested up to
// its first candidate, which ends the scan there (the candidates of later
// chunks are not wanted). A filter that is one search is looked at first
// (search_look.h); only the records the look leaves are tested.
class Candidates : public ChunkMaker {
 public:
  Candidates(const Table& table, Memory& memory, bool exact, const Expression& filter,
             const std::optional<SoleSearch>& search, std::uint32_t first, std::uint32_t last, std::uint32_t chunk,
             std::vector<std::uint32_t>& found, ResidentCap& cap)
      : filter_(filter),
        first_(first),
        last_(last),
        chunk_(chunk),
        found_(found),
        scope_(table, memory, exact),
        behind_(table, &scope_, &cap) {
    if (search) look_.emplace(table, *search);
  }

  bool make(std::size_t c, PassSink&) override {
    const auto from = static_cast<std::uint32_t>(first_ + std::uint64_t{c} * chunk_);
    const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(last_, std::uint64_t{from} + chunk_ - 1));
    behind_.start(from);
    for (std::uint32_t r = from; r <= to; ++r) {
      if (look_ && look_->rules_out(r, to)) continue;
      scope_.stand_on(r);
      if (may_admit(filter_, scope_)) {
        found_[c] = r;
        behind_.release_through(r);
        return false;
      }
      behind_.read(r);
    }
    behind_.release_through(to);
    return true;
  }

 private:
  const Expression& filter_;
  const std::uint32_t first_, last_, chunk_;
  std::vector<std::uint32_t>& found_;
  RecordScope scope_;
  PagesBehind behind_;
  std::optional<SearchLook> look_;
};

// The filter as one search of the records' fields, when it is one.
std::optional<SoleSearch> sole_search(const Expression& filter, const Table& table, Memory& memory, bool exact,
                                      std::uint32_t first) {
  RecordScope scope(table, memory, exact);
  scope.stand_on(first);
  return filter.sole_search(scope);
}

}  // namespace

ScanAhead machine_scan_ahead() {
  ScanAhead ahead;
  ahead.threads = pass_threads();
  return ahead;
}

std::uint32_t FilterScan::first_candidate(const Table& table, Memory& memory, bool exact, std::uint32_t first,
                                          std::uint32_t last) {
  if (first > last) return last + 1;
  const std::uint32_t chunk = std::max<std::uint32_t>(1, ahead_.chunk_records);
  PassPlan plan;
  plan.chunks = static_cast<std::size_t>((std::uint64_t{last} - first) / chunk + 1);
  plan.threads = ahead_.threads;
  plan.window = plan.chunks;  // a chunk holds no lines: the threads need not wait for the caller
  // One compiled copy for each thread the pass may use, and the calling thread's.
  while (copies_.size() <= std::min<std::size_t>(plan.threads, plan.chunks))
    copies_.push_back(std::make_unique<Expression>(Expression::compile(text_)));
  const std::optional<SoleSearch> search = sole_search(*copies_[0], table, memory, exact, first);
  std::vector<std::uint32_t> found(plan.chunks, last + 1);
  ResidentCap cap([&table] { table.release_maps(); });  // all of them at the end too
  const MakeChunkMaker make = [&](unsigned worker) -> std::unique_ptr<ChunkMaker> {
    return std::make_unique<Candidates>(table, memory, exact, *copies_[worker], search, first, last, chunk, found,
                                        cap);
  };
  const WriteLines nothing = [](std::string_view, std::string_view, std::uint64_t) {};
  const PassEnd end = run_ordered_pass(plan, make, nothing);
  return end.stopped_after ? found[*end.stopped_after] : last + 1;
}

}  // namespace tarsel::tables
