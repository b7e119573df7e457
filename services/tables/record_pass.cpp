#include "services/tables/record_pass.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "services/expr/expr_expression.h"
#include "services/index/index_file.h"
#include "services/tables/pages_behind.h"
#include "services/tables/record_scope.h"
#include "services/tables/table.h"

namespace tarsel::tables {
namespace {

// The positions of the chunks of a pass.
struct Chunks {
  std::size_t from, end, size;
  std::size_t count() const { return (end - from + size - 1) / size; }
  std::size_t first(std::size_t c) const { return from + c * size; }
  std::size_t last(std::size_t c) const { return std::min(end, first(c) + size) - 1; }
};

// One thread's part: its own filter copy and view of the records.
class RecordLines : public ChunkMaker {
 public:
  RecordLines(const PassOrder& order, const Chunks& chunks, const MakeLine& make_line,
              std::vector<std::size_t>& failed_at, ResidentCap& cap)
      : order_(order),
        chunks_(chunks),
        make_line_(make_line),
        failed_at_(failed_at),
        scope_(order.table, *order.memory, order.exact, order.index != nullptr),
        behind_(order.table, &scope_, &cap) {
    if (order.filter) filter_.emplace(Expression::compile(order.filter->text()));
  }

  bool make(std::size_t c, PassSink& out) override {
    const std::size_t first = chunks_.first(c), last = chunks_.last(c);
    behind_.start(static_cast<std::uint32_t>(first + 1));
    for (std::size_t pos = first; pos <= last; ++pos) {
      if (!make_one(pos, out)) {
        failed_at_[c] = pos;
        return false;
      }
      if (!order_.index) behind_.read(static_cast<std::uint32_t>(pos + 1));
    }
    if (!order_.index) behind_.release_through(static_cast<std::uint32_t>(last + 1));
    return true;
  }

 private:
  // False when the record's test or line failed.
  bool make_one(std::size_t pos, PassSink& out) {
    const std::size_t mark = out.text().size();
    try {
      const std::uint32_t recno = order_.index ? order_.index->recno(pos) : static_cast<std::uint32_t>(pos + 1);
      if (recno > order_.table.record_count()) return true;
      scope_.stand_on(recno);
      if (filter_ && !filter_->test(scope_)) return true;
      std::string_view group;
      if (make_line_(scope_, out.text(), group)) return out.end_line(group), true;
    } catch (...) {
      out.text().resize(mark);
      return false;
    }
    out.text().resize(mark);
    return true;
  }

  const PassOrder& order_;
  const Chunks& chunks_;
  const MakeLine& make_line_;
  std::vector<std::size_t>& failed_at_;
  std::optional<Expression> filter_;
  RecordScope scope_;
  PagesBehind behind_;
};

}  // namespace

std::size_t run_record_pass(const PassOrder& order, const PassOptions& options, const MakeLine& make_line,
                            const WriteLines& write) {
  const std::size_t n = order.index ? order.index->size() : order.table.record_count();
  if (order.from >= n) return kPassThrough;
  const Chunks chunks{order.from, n, std::max<std::size_t>(1, options.chunk_positions)};
  PassPlan plan;
  plan.chunks = chunks.count();
  plan.threads = options.threads;
  plan.window = options.window;
  std::vector<std::size_t> failed_at(plan.chunks, kPassThrough);
  ResidentCap cap([&order] { order.table.release_maps(); });  // all of them at the end too
  const MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<ChunkMaker> {
    return std::make_unique<RecordLines>(order, chunks, make_line, failed_at, cap);
  };
  const PassEnd end = run_ordered_pass(plan, make, write);
  return end.stopped_after ? failed_at[*end.stopped_after] : kPassThrough;
}

}  // namespace tarsel::tables
