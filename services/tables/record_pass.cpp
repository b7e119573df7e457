#include "services/tables/record_pass.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "services/tables/expr_expression.h"
#include "services/tables/index_file.h"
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
  RecordLines(const PassOrder& order, const Chunks& chunks, std::size_t window, const MakeLine& make_line,
              std::vector<std::size_t>& failed_at)
      : order_(order),
        chunks_(chunks),
        window_(window),
        make_line_(make_line),
        failed_at_(failed_at),
        scope_(order.table, *order.memory, order.exact),
        behind_(order.table, &scope_) {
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
    let_go(c, last);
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

  // In record order the chunk's records and memos lie together; in index
  // order they lie anywhere, so the thread that finishes every window-th
  // chunk lets go of the whole maps instead (the others go on reading).
  void let_go(std::size_t c, std::size_t last) {
    if (!order_.index) return behind_.release_through(static_cast<std::uint32_t>(last + 1));
    scope_.take_memo_span();
    if (c % window_ == window_ - 1) order_.table.release_maps();
  }

  const PassOrder& order_;
  const Chunks& chunks_;
  const std::size_t window_;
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
  const std::size_t window = options.window ? options.window : 64;
  std::vector<std::size_t> failed_at(plan.chunks, kPassThrough);
  const MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<ChunkMaker> {
    return std::make_unique<RecordLines>(order, chunks, window, make_line, failed_at);
  };
  const PassEnd end = run_ordered_pass(plan, make, write);
  if (order.index) order.table.release_maps();
  return end.stopped_after ? failed_at[*end.stopped_after] : kPassThrough;
}

}  // namespace tarsel::tables
