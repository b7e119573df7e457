#include "services/tables/record_pass.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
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
constexpr std::size_t kLinesAhead = std::size_t{128} << 20;
// Lines of a round copied for the writing and not written yet.
constexpr std::size_t kRoundBytesInFlight = std::size_t{8} << 20;
// Records read and made together in a sweep, and the bytes first read for
// each of their memos.
constexpr std::size_t kSweepRun = 512;
constexpr std::uint32_t kMemoFirstRead = 1024;
// Room for the line that takes a part's lines past their share.
constexpr std::size_t kLineSlack = std::size_t{64} << 10;

enum class Outcome : std::uint8_t { kNone, kLine, kFailed };

// A line made ahead of its turn.
struct Made {
  std::uint32_t begin = 0;  // in its part's lines: the line, then its group
  std::uint32_t line = 0, group = 0;
  std::uint16_t part = 0;
  Outcome outcome = Outcome::kNone;
  bool made = false;
};

// A round of a pass in index order: the lines of positions first..last,
// made ahead part by part of the table (part j holds records
// part_first(j)..part_first(j + 1) - 1), each part's in the order of the
// file, and kept until they are written in index order.
struct Round {
  std::size_t first = 0, last = 0;
  std::vector<Made> made;          // by position - first
  std::vector<std::string> lines;  // by part
  std::uint32_t records = 0;       // in the table
  std::size_t part_bytes = 0;      // each part's share of kLinesAhead
  std::uint32_t part_first(std::size_t part) const {
    return static_cast<std::uint32_t>(1 + std::uint64_t{records} * part / lines.size());
  }
};

// One thread's part: its own filter copy and view of the records. It makes
// the lines of chunks of positions in their turn; in a round of a pass in
// index order, it makes those of a part of the table ahead (sweep()), or
// writes those of a chunk of the round's positions (make() with a round).
//
// A part's records lie anywhere in the round's positions: they are read
// in the order of the file, kSweepRun at a time by few reads
// (gathered_reads.h), their memos the same way, and their lines are made
// in that order. A record that could not be read so, or whose line did not
// fit the part's share, has its line made in its turn, read the ordinary way.
class RecordLines : public ChunkMaker {
 public:
  RecordLines(const PassOrder& order, const Chunks& chunks, const MakeLine& make_line,
              std::vector<std::size_t>& failed_at, ResidentCap& cap, Round* round = nullptr)
      : order_(order),
        chunks_(chunks),
        make_line_(make_line),
        failed_at_(failed_at),
        round_(round),
        scope_(order.table, *order.memory, order.exact, order.index != nullptr),
        behind_(order.table, &scope_, &cap) {
    if (order.filter) filter_.emplace(Expression::compile(order.filter->text()));
  }

  bool make(std::size_t c, PassSink& out) override {
    const std::size_t first = chunks_.first(c), last = chunks_.last(c);
    if (round_) return write_made(c, first, last, out);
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

  // Makes the lines of the round's records in part `part` ahead, in the
  // order of the file, as far as they fit; a failed line ends the part.
  void sweep(std::size_t part) {
    Round& round = *round_;
    const std::uint32_t from = round.part_first(part), to = round.part_first(part + 1);
    wanted_.clear();
    for (std::size_t pos = round.first; pos <= round.last; ++pos) {
      std::uint32_t recno = 0;
      try {
        recno = order_.index->recno(pos);
      } catch (...) {
        continue;  // fails in its turn
      }
      if (recno >= from && recno < to) wanted_.push_back({recno, static_cast<std::uint32_t>(pos - round.first)});
    }
    std::sort(wanted_.begin(), wanted_.end(),
              [](const Wanted& a, const Wanted& b) { return a.recno < b.recno || (a.recno == b.recno && a.at < b.at); });
    std::string& lines = round.lines[part];
    lines.clear();
    lines.reserve(round.part_bytes + kLineSlack);  // once: no copy as it fills
    for (std::size_t run = 0; run < wanted_.size() && lines.size() < round.part_bytes; run += kSweepRun) {
      const std::span<const Wanted> records(wanted_.data() + run, std::min(kSweepRun, wanted_.size() - run));
      if (!sweep_run(records, static_cast<std::uint16_t>(part))) break;
    }
  }

 private:
  struct Wanted {
    std::uint32_t recno;
    std::uint32_t at;  // from the round's first position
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

  // Writes the lines of positions first..last of the round: those made
  // ahead as they were made, the others made now.
  bool write_made(std::size_t c, std::size_t first, std::size_t last, PassSink& out) {
    const Round& round = *round_;
    for (std::size_t pos = first; pos <= last; ++pos) {
      const Made& m = round.made[pos - round.first];
      if (!m.made) {
        if (make_one(pos, out)) continue;
      } else if (m.outcome == Outcome::kLine) {
        const std::string& lines = round.lines[m.part];
        out.text().append(lines, m.begin, m.line);
        out.end_line(std::string_view(lines).substr(m.begin + m.line, m.group));
        continue;
      } else if (m.outcome == Outcome::kNone) {
        continue;
      }
      failed_at_[c] = pos;
      return false;
    }
    return true;
  }

  // False when a line failed (no later one of the part is made ahead).
  bool sweep_run(std::span<const Wanted> run, std::uint16_t part) {
    Round& round = *round_;
    std::string& lines = round.lines[part];
    const Table& table = order_.table;
    const std::size_t length = table.header().record_length;
    pieces_.clear();
    for (const Wanted& w : run) pieces_.push_back({table.record_offset(w.recno), static_cast<std::uint32_t>(length)});
    records_.read(table.table_file(), pieces_);
    read_memos_ahead(run.size());
    for (std::size_t i = 0; i < run.size() && lines.size() < round.part_bytes; ++i) {
      const std::string_view record = records_.from(i).substr(0, length);
      if (record.size() < length) continue;  // read in its turn
      scope_.stand_on_read(record);
      take_memos_ahead(i);
      Made& made = round.made[run[i].at];
      made.begin = static_cast<std::uint32_t>(lines.size());
      std::string_view group;
      made.outcome = make_here(lines, group);
      made.made = true;
      made.part = part;
      if (made.outcome == Outcome::kFailed) return false;
      made.line = static_cast<std::uint32_t>(lines.size() - made.begin);
      lines += group;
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
      memo_texts_[memo_ahead_[k].record * ahead_fields_ + memo_ahead_[k].field] =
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
  Round* const round_;
  std::optional<Expression> filter_;
  RecordScope scope_;
  PagesBehind behind_;
  std::vector<Wanted> wanted_;
  std::vector<GatheredReads::Piece> pieces_;
  GatheredReads records_, memos_;
  std::vector<MemoAhead> memo_ahead_;
  std::vector<std::optional<std::string_view>> memo_texts_;
  std::size_t ahead_fields_ = 0;  // the memo fields read ahead for the run
};

// The pass over positions from..end-1 in chunks of `size`; with a round,
// the round's lines are written.
std::size_t run_chunks(const PassOrder& order, std::size_t from, std::size_t end, std::size_t size,
                       const PassOptions& options, const MakeLine& make_line, const WriteLines& write,
                       Round* round = nullptr) {
  const Chunks chunks{from, end, size};
  PassPlan plan;
  plan.chunks = chunks.count();
  plan.threads = options.threads;
  plan.window = options.window;
  // The lines of a round are made already: writing them is what takes time.
  if (round) plan.bytes_in_flight = kRoundBytesInFlight;
  std::vector<std::size_t> failed_at(plan.chunks, kPassThrough);
  ResidentCap cap([&order] { order.table.release_maps(); });  // all of them at the end too
  const MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<ChunkMaker> {
    return std::make_unique<RecordLines>(order, chunks, make_line, failed_at, cap, round);
  };
  const PassEnd pass_end = run_ordered_pass(plan, make, write);
  return pass_end.stopped_after ? failed_at[*pass_end.stopped_after] : kPassThrough;
}

// Makes the lines of the round's parts ahead, a part to a thread.
void sweep_parts(const PassOrder& order, Round& round, const PassOptions& options, const MakeLine& make_line) {
  const Chunks parts{0, round.lines.size(), 1};
  std::vector<std::size_t> unused(round.lines.size());
  ResidentCap cap([] {});
  class Sweeper : public ChunkMaker {
   public:
    explicit Sweeper(std::unique_ptr<RecordLines> lines) : lines_(std::move(lines)) {}
    bool make(std::size_t part, PassSink&) override {
      lines_->sweep(part);
      return true;
    }

   private:
    std::unique_ptr<RecordLines> lines_;
  };
  PassPlan plan;
  plan.chunks = round.lines.size();
  plan.threads = options.threads;
  const MakeChunkMaker make = [&](unsigned) -> std::unique_ptr<ChunkMaker> {
    return std::make_unique<Sweeper>(std::make_unique<RecordLines>(order, parts, make_line, unused, cap, &round));
  };
  run_ordered_pass(plan, make, [](std::string_view, std::string_view, std::uint64_t) {});
}

// The bytes of lines a round may make ahead: the options', else kLinesAhead.
std::size_t lines_ahead_of(const PassOptions& options) {
  return options.lines_ahead ? options.lines_ahead : kLinesAhead;
}

// Positions of a round when their lines take `line_bytes` each on average:
// as many as the lines made ahead hold, no fewer than kRecordChunk.
std::size_t round_positions(std::size_t line_bytes, std::size_t lines_ahead) {
  constexpr std::size_t kPerPosition = sizeof(Made) + 8;  // what a round keeps of each besides its line
  return std::max(kRecordChunk, lines_ahead / (line_bytes + kPerPosition));
}

// Rounds pay when a round's records lie well within the bytes one read of
// its own is worth of each other, on average (most of them share reads),
// and the reads bound the pass: on a few cores; on many, the writing of
// the lines bounds it, and a round's sweep, beside which nothing is
// written, costs more than the reads it saves, unless one round holds
// all the positions.
bool rounds_pay(const Table& table, std::size_t round, std::size_t positions, unsigned threads) {
  constexpr unsigned kFewCores = 4;
  const std::uint64_t bytes = std::uint64_t{table.record_count()} * table.header().record_length;
  return bytes / round <= GatheredReads::kGapRead / 2 && (threads <= kFewCores || round >= positions);
}

// Positions from..end-1 in index order, in rounds of `size`.
std::size_t run_rounds(const PassOrder& order, std::size_t from, std::size_t end, std::size_t size,
                       const PassOptions& options, const MakeLine& make_line, const WriteLines& write) {
  Round round;
  const std::size_t parts = std::clamp<std::size_t>(options.threads, 1, 64);
  round.lines.resize(parts);
  round.records = order.table.record_count();
  round.part_bytes = lines_ahead_of(options) / parts;
  for (std::size_t first = from; first < end; first += size) {
    round.first = first;
    round.last = std::min(end, first + size) - 1;
    round.made.assign(round.last - first + 1, Made{});
    sweep_parts(order, round, options, make_line);
    const std::size_t stopped = run_chunks(order, first, round.last + 1, kRecordChunk, options, make_line, write, &round);
    if (stopped != kPassThrough) return stopped;
  }
  return kPassThrough;
}

}  // namespace

std::size_t run_record_pass(const PassOrder& order, const PassOptions& options, const MakeLine& make_line,
                            const WriteLines& write) {
  const std::size_t n = order.index ? order.index->size() : order.table.record_count();
  if (order.from >= n) return kPassThrough;
  if (!order.index) return run_chunks(order, order.from, n, options.chunk_positions ? options.chunk_positions : kRecordChunk,
                                      options, make_line, write);
  if (options.chunk_positions)
    return run_rounds(order, order.from, n, options.chunk_positions, options, make_line, write);
  // The lines of a first chunk, made in their turn, size the rounds after it.
  const std::size_t first_end = std::min(n, order.from + kRecordChunk);
  std::uint64_t bytes = 0;
  const WriteLines counted = [&](std::string_view group, std::string_view text, std::uint64_t lines) {
    bytes += text.size();
    write(group, text, lines);
  };
  const std::size_t stopped = run_chunks(order, order.from, first_end, kRecordChunk, options, make_line, counted);
  if (stopped != kPassThrough || first_end == n) return stopped;
  const std::size_t size = round_positions(static_cast<std::size_t>(bytes / (first_end - order.from)),
                                           lines_ahead_of(options));
  if (!rounds_pay(order.table, size, n - first_end, options.threads))
    return run_chunks(order, first_end, n, kRecordChunk, options, make_line, write);
  return run_rounds(order, first_end, n, size, options, make_line, write);
}

}  // namespace tarsel::tables
