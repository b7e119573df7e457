#include "services/tables/record_pass.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "services/expr/expr_expression.h"
#include "services/index/index_file.h"
#include "services/tables/gathered_reads.h"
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

// Lines made ahead of their turn in index order, all threads together.
constexpr std::size_t kSweptLineBytes = std::size_t{64} << 20;
// Records read and made together in a sweep, and the bytes first read for
// each of their memos.
constexpr std::size_t kSweepRun = 512;
// Room for the line that takes the lines made ahead past their share.
constexpr std::size_t kLineSlack = std::size_t{64} << 10;
constexpr std::uint32_t kMemoFirstRead = 1024;

enum class Outcome : std::uint8_t { kNone, kLine, kFailed };

// One thread's part: its own filter copy and view of the records.
//
// In index order a chunk's records lie anywhere in the table: they are
// read in the order of the file, a run of kSweepRun at a time by few
// reads (gathered_reads.h), their memos the same way, and their lines are
// made in that order and kept; then the chunk's lines go out in index
// order (when `swept_bytes`, the thread's share of the lines made ahead,
// is not 0). A record that could not be read so, or whose line did not fit
// the chunk's share of kSweptLineBytes, has its line made in its turn,
// read the ordinary way.
class RecordLines : public ChunkMaker {
 public:
  RecordLines(const PassOrder& order, const Chunks& chunks, const MakeLine& make_line,
              std::vector<std::size_t>& failed_at, ResidentCap& cap, std::size_t swept_bytes)
      : order_(order),
        chunks_(chunks),
        make_line_(make_line),
        failed_at_(failed_at),
        swept_bytes_(swept_bytes),
        scope_(order.table, *order.memory, order.exact, order.index != nullptr),
        behind_(order.table, &scope_, &cap) {
    if (order.filter) filter_.emplace(Expression::compile(order.filter->text()));
  }

  bool make(std::size_t c, PassSink& out) override {
    const std::size_t first = chunks_.first(c), last = chunks_.last(c);
    if (swept_bytes_ > 0) return make_swept(c, first, last, out);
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
  struct Wanted {
    std::uint32_t recno;
    std::uint32_t at;  // from the chunk's first position
  };
  struct Made {
    std::uint32_t begin = 0;  // in lines_: the line, then its group
    std::uint32_t line = 0, group = 0;
    Outcome outcome = Outcome::kNone;
    bool made = false;
  };

  // The test and the line of the record the scope stands on, appended to `text`.
  Outcome make_here(std::string& text, std::string_view& group) {
    const std::size_t mark = text.size();
    try {
      if (filter_ && !filter_->test(scope_)) return Outcome::kNone;
      if (make_line_(scope_, text, group)) return Outcome::kLine;
    } catch (...) {
      text.resize(mark);
      return Outcome::kFailed;
    }
    text.resize(mark);
    return Outcome::kNone;
  }

  // False when the record's test or line failed.
  bool make_one(std::size_t pos, PassSink& out) {
    try {
      const std::uint32_t recno = order_.index ? order_.index->recno(pos) : static_cast<std::uint32_t>(pos + 1);
      if (recno > order_.table.record_count()) return true;
      scope_.stand_on(recno);
    } catch (...) {
      return false;
    }
    std::string_view group;
    const Outcome outcome = make_here(out.text(), group);
    if (outcome == Outcome::kLine) out.end_line(group);
    return outcome != Outcome::kFailed;
  }

  bool make_swept(std::size_t c, std::size_t first, std::size_t last, PassSink& out) {
    sweep(first, last);
    for (std::size_t pos = first; pos <= last; ++pos) {
      const Made& m = made_[pos - first];
      if (!m.made) {
        if (make_one(pos, out)) continue;
      } else if (m.outcome == Outcome::kLine) {
        out.text().append(lines_, m.begin, m.line);
        out.end_line(std::string_view(lines_).substr(m.begin + m.line, m.group));
        continue;
      } else if (m.outcome == Outcome::kNone) {
        continue;
      }
      failed_at_[c] = pos;
      return false;
    }
    return true;
  }

  // Makes the lines of positions first..last in the order of the file, as
  // far as they fit.
  void sweep(std::size_t first, std::size_t last) {
    wanted_.clear();
    for (std::size_t pos = first; pos <= last; ++pos) {
      std::uint32_t recno = 0;
      try {
        recno = order_.index->recno(pos);
      } catch (...) {
        continue;  // fails in its turn
      }
      if (recno >= 1 && recno <= order_.table.record_count())
        wanted_.push_back({recno, static_cast<std::uint32_t>(pos - first)});
    }
    std::sort(wanted_.begin(), wanted_.end(),
              [](const Wanted& a, const Wanted& b) { return a.recno < b.recno || (a.recno == b.recno && a.at < b.at); });
    made_.assign(last - first + 1, Made{});
    lines_.clear();
    lines_.reserve(swept_bytes_ + kLineSlack);  // once: no copy as it fills
    for (std::size_t run = 0; run < wanted_.size() && lines_.size() < swept_bytes_; run += kSweepRun) {
      const std::span<const Wanted> records(wanted_.data() + run, std::min(kSweepRun, wanted_.size() - run));
      if (!sweep_run(records)) break;
    }
  }

  // False when a line failed (no later one is made ahead).
  bool sweep_run(std::span<const Wanted> run) {
    const Table& table = order_.table;
    const std::size_t length = table.header().record_length;
    pieces_.clear();
    for (const Wanted& w : run) pieces_.push_back({table.record_offset(w.recno), static_cast<std::uint32_t>(length)});
    records_.read(table.table_file(), pieces_);
    read_memos_ahead(run.size());
    for (std::size_t i = 0; i < run.size() && lines_.size() < swept_bytes_; ++i) {
      const std::string_view record = records_.from(i).substr(0, length);
      if (record.size() < length) continue;  // read in its turn
      scope_.stand_on_read(record);
      take_memos_ahead(i);
      Made& made = made_[run[i].at];
      made.begin = static_cast<std::uint32_t>(lines_.size());
      std::string_view group;
      made.outcome = make_here(lines_, group);
      if (made.outcome == Outcome::kFailed) return false;
      made.made = true;
      made.line = static_cast<std::uint32_t>(lines_.size() - made.begin);
      lines_ += group;
      made.group = static_cast<std::uint32_t>(group.size());
    }
    return true;
  }

  struct MemoAhead {
    std::uint64_t at;    // in the memo file
    std::size_t record;  // in the run
    std::size_t field;   // in the memo fields read
  };

  // Reads the memos of the run's records that the lines made so far read,
  // in the order of the memo file: memo_texts_[record * fields + field].
  void read_memos_ahead(std::size_t records) {
    const std::vector<int>& fields = scope_.memo_fields_read();
    ahead_fields_ = fields.size();
    memo_texts_.assign(records * ahead_fields_, std::nullopt);
    if (fields.empty()) return;
    const Table& table = order_.table;
    memo_ahead_.clear();
    for (std::size_t i = 0; i < records; ++i) {
      const std::string_view record = records_.from(i).substr(0, table.header().record_length);
      if (record.size() < table.header().record_length) continue;
      for (std::size_t f = 0; f < fields.size(); ++f)
        if (const auto at = table.memo_start(table.raw_field(record, fields[f]))) memo_ahead_.push_back({*at, i, f});
    }
    std::sort(memo_ahead_.begin(), memo_ahead_.end(), [](const MemoAhead& a, const MemoAhead& b) { return a.at < b.at; });
    pieces_.clear();
    for (const MemoAhead& m : memo_ahead_) pieces_.push_back({m.at, kMemoFirstRead});
    memos_.read(table.memo_file(), pieces_);
    for (std::size_t k = 0; k < memo_ahead_.size(); ++k) {
      const std::string_view rest = memos_.from(k);
      if (rest.empty() && !memos_.to_end(k)) continue;  // not read: read in its turn
      memo_texts_[memo_ahead_[k].record * fields.size() + memo_ahead_[k].field] =
          table.memo_text_in(rest, memos_.to_end(k));
    }
  }

  void take_memos_ahead(std::size_t record) {
    const std::vector<int>& fields = scope_.memo_fields_read();  // those read ahead come first
    for (std::size_t f = 0; f < ahead_fields_; ++f)
      if (const auto& text = memo_texts_[record * ahead_fields_ + f]) scope_.take_memo_text(fields[f], *text);
  }

  const PassOrder& order_;
  const Chunks& chunks_;
  const MakeLine& make_line_;
  std::vector<std::size_t>& failed_at_;
  const std::size_t swept_bytes_;
  std::optional<Expression> filter_;
  RecordScope scope_;
  PagesBehind behind_;
  std::vector<Wanted> wanted_;
  std::vector<Made> made_;
  std::string lines_;
  std::vector<GatheredReads::Piece> pieces_;
  GatheredReads records_, memos_;
  std::vector<MemoAhead> memo_ahead_;
  std::vector<std::optional<std::string_view>> memo_texts_;
  std::size_t ahead_fields_ = 0;  // the memo fields read ahead for the run
};

}  // namespace

namespace {

// The pass over positions from..end-1 in chunks of `size`, swept in index order.
std::size_t run_chunks(const PassOrder& order, std::size_t from, std::size_t end, std::size_t size, bool swept,
                       const PassOptions& options, const MakeLine& make_line, const WriteLines& write) {
  const Chunks chunks{from, end, size};
  PassPlan plan;
  plan.chunks = chunks.count();
  plan.threads = options.threads;
  plan.window = options.window;
  std::vector<std::size_t> failed_at(plan.chunks, kPassThrough);
  const std::size_t swept_bytes = swept && order.index ? kSweptLineBytes / std::max(1u, options.threads) : 0;
  ResidentCap cap([&order] { order.table.release_maps(); });  // all of them at the end too
  const MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<ChunkMaker> {
    return std::make_unique<RecordLines>(order, chunks, make_line, failed_at, cap, swept_bytes);
  };
  const PassEnd pass_end = run_ordered_pass(plan, make, write);
  return pass_end.stopped_after ? failed_at[*pass_end.stopped_after] : kPassThrough;
}

// Positions a chunk in index order may hold when their lines take
// `line_bytes` each on average: as many as its share of the lines made
// ahead holds, no fewer than kRecordChunk, no more than the thread's share.
std::size_t swept_chunk(std::size_t line_bytes, unsigned threads, std::size_t positions) {
  constexpr std::size_t kPerPosition = 24;  // what the sweep keeps of each besides its line
  const std::size_t share = kSweptLineBytes / std::max(1u, threads) / (line_bytes + kPerPosition);
  return std::clamp<std::size_t>(share, kRecordChunk, std::max(kRecordChunk, (positions + threads - 1) / threads));
}

// A sweep pays when the records of a chunk lie well within the bytes one
// read of its own is worth of each other, on average: most of them share
// reads. (With many threads, each chunk holds too few records for that.)
bool sweep_pays(const Table& table, std::size_t chunk) {
  const std::uint64_t bytes = std::uint64_t{table.record_count()} * table.header().record_length;
  return bytes / chunk <= GatheredReads::kGapRead / 2;
}

}  // namespace

std::size_t run_record_pass(const PassOrder& order, const PassOptions& options, const MakeLine& make_line,
                            const WriteLines& write) {
  const std::size_t n = order.index ? order.index->size() : order.table.record_count();
  if (order.from >= n) return kPassThrough;
  if (options.chunk_positions || !order.index)
    return run_chunks(order, order.from, n, options.chunk_positions ? options.chunk_positions : kRecordChunk, true,
                      options, make_line, write);
  // In index order the lines of a first chunk size the chunks after it.
  const std::size_t first_end = std::min(n, order.from + kRecordChunk);
  std::uint64_t bytes = 0;
  const WriteLines counted = [&](std::string_view group, std::string_view text, std::uint64_t lines) {
    bytes += text.size();
    write(group, text, lines);
  };
  const std::size_t stopped = run_chunks(order, order.from, first_end, kRecordChunk, false, options, make_line, counted);
  if (stopped != kPassThrough || first_end == n) return stopped;
  const std::size_t size =
      swept_chunk(static_cast<std::size_t>(bytes / (first_end - order.from)), std::max(1u, options.threads), n - first_end);
  if (!sweep_pays(order.table, size)) return run_chunks(order, first_end, n, kRecordChunk, false, options, make_line, write);
  return run_chunks(order, first_end, n, size, true, options, make_line, write);
}

}  // namespace tarsel::tables
