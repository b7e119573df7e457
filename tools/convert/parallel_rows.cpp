#include "tools/convert/parallel_rows.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cores.h"

namespace tarsel::convert {
namespace {

constexpr unsigned kMostThreads = 8;
constexpr unsigned kChunksWaitingPerThread = 2;

struct Chunk {
  ChunkRows rows;
  bool ready = false;
};

// The chunks between the threads that fill them and the one that writes
// them, and the texts of written chunks kept for the next ones to fill (so
// that the threads do not map and unmap fresh memory for every chunk).
class ChunkQueue {
 public:
  ChunkQueue(std::uint64_t chunks, std::size_t window) : chunks_(chunks), slots_(window) {}

  // The next chunk to fill and a text to fill it into, or false when there
  // is none (or the writer stopped).
  bool take(std::uint64_t& chunk, std::string& text) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || next_ >= chunks_ || next_ < written_ + slots_.size(); });
    if (stopped_ || next_ >= chunks_) return false;
    chunk = next_++;
    if (next_ == chunks_) room_.notify_all();  // the others have nothing left to wait for
    if (!spare_texts_.empty()) {
      text = std::move(spare_texts_.back());
      spare_texts_.pop_back();
    }
    return true;
  }
  void fill(std::uint64_t chunk, ChunkRows&& filled) {
    std::lock_guard lock(mutex_);
    slots_[chunk % slots_.size()].rows = std::move(filled);
    slots_[chunk % slots_.size()].ready = true;
    if (chunk == written_) filled_.notify_one();
  }
  // Waits for `chunk` and hands it over (not ready when the fillers stopped).
  Chunk next_to_write(std::uint64_t chunk) {
    std::unique_lock lock(mutex_);
    Chunk& slot = slots_[chunk % slots_.size()];
    filled_.wait(lock, [&] { return slot.ready || stopped_; });
    Chunk out = std::move(slot);
    slot = Chunk{};
    written_ = chunk + 1;
    room_.notify_one();
    return out;
  }
  // The text of a written chunk, for another chunk.
  void give_back(std::string&& text) {
    text.clear();
    std::lock_guard lock(mutex_);
    spare_texts_.push_back(std::move(text));
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    room_.notify_all();
    filled_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;    // a slot came free (or the end)
  std::condition_variable filled_;  // the chunk the writer waits for is ready
  std::uint64_t chunks_;
  std::uint64_t next_ = 0, written_ = 0;
  bool stopped_ = false;
  std::vector<Chunk> slots_;
  std::vector<std::string> spare_texts_;
};

struct Job {
  const tables::Table& table;
  const KeepRecord& keep;
  const MakeRowMaker& make_rows;
  std::uint32_t chunk_records;
};

// Fills the next chunk through `maker`; false when there is none to fill.
// `expected` is the size of the chunk filled before, so that the next
// seldom grows.
bool fill_next_chunk(const Job& job, RowMaker& maker, ChunkQueue& queue, std::size_t& expected) {
  ChunkRows out;
  std::uint64_t chunk = 0;
  if (!queue.take(chunk, out.text)) return false;
  out.text.reserve(expected + expected / 8);
  const std::uint32_t count = job.table.record_count();
  const auto first = static_cast<std::uint32_t>(chunk * job.chunk_records + 1);
  const std::uint32_t last = std::min<std::uint64_t>(count, first + std::uint64_t{job.chunk_records} - 1);
  for (std::uint32_t r = first; r <= last; ++r) {
    const std::string_view record = job.table.record_in_map(r);
    if (!job.keep(record)) continue;
    maker.append_row(record, out);
    ++out.rows;
  }
  expected = out.text.size();
  // The chunk's text is a copy: the pages it came from may go.
  job.table.release_records(first, last);
  maker.release_pages();
  queue.fill(chunk, std::move(out));
  return true;
}

void fill_chunks(const Job& job, ChunkQueue& queue) {
  const std::unique_ptr<RowMaker> maker = job.make_rows();
  if (!maker) return queue.stop();
  for (std::size_t expected = 0; fill_next_chunk(job, *maker, queue, expected);) {
  }
}

// The CSV or JSON Lines row of a record, decoded by the thread's own decoder.
class TextRowMaker : public RowMaker {
 public:
  TextRowMaker(const SourceTable& source, std::unique_ptr<platform::Utf8Decoder> decoder, CellOptions options,
               const TextRows& rows)
      : decoder_(std::move(decoder)), cells_(source, *decoder_, options), rows_(rows) {}
  void append_row(std::string_view record, ChunkRows& out) override {
    cells_.decode(record);
    out.memos_unread += cells_.memo_unread() ? 1 : 0;
    rows_.append_row(cells_, tables::Table::deleted(record), out.text);
  }
  void release_pages() override { cells_.release_memo_pages(); }

 private:
  std::unique_ptr<platform::Utf8Decoder> decoder_;
  RecordCells cells_;
  const TextRows& rows_;
};

// The columnar or delimited line of a record (the line is shared: it only reads).
class AsciiLineMaker : public RowMaker {
 public:
  explicit AsciiLineMaker(const reports::ConversionLine& line) : line_(line) {}
  void append_row(std::string_view record, ChunkRows& out) override { line_.append(record, out.text); }

 private:
  const reports::ConversionLine& line_;
};

}  // namespace

ParallelRows machine_parallel_rows() {
  ParallelRows p;
  p.threads = std::clamp(platform::usable_cores(), 1u, kMostThreads);
  return p;
}

RowsWritten write_chunks_in_order(const tables::Table& table, const KeepRecord& keep,
                                  const MakeRowMaker& make_rows, reports::ReportFile& file,
                                  ParallelRows parallel) {
  const std::uint32_t per_chunk = std::max<std::uint32_t>(1, parallel.chunk_records);
  const std::uint32_t count = table.record_count();
  const std::uint64_t chunks = (std::uint64_t{count} + per_chunk - 1) / per_chunk;
  // No more threads than chunks, and none for one chunk: a small table is
  // not worth them.
  const auto threads = chunks <= 1 ? 0u : static_cast<unsigned>(std::min<std::uint64_t>(parallel.threads, chunks));
  ChunkQueue queue(chunks, std::size_t{std::max(1u, threads)} * kChunksWaitingPerThread);
  const Job job{table, keep, make_rows, per_chunk};
  RowsWritten written;
  {
    std::vector<std::jthread> workers;
    // Stops the workers when a failed write ends the conversion early.
    struct StopOnExit {
      ChunkQueue& queue;
      ~StopOnExit() { queue.stop(); }
    } stop_on_exit{queue};
    for (unsigned t = 0; t < threads; ++t) {
      try {
        workers.emplace_back([&] { fill_chunks(job, queue); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started do the work
      }
    }
    // Without a thread, the calling thread fills each chunk before writing it.
    std::unique_ptr<RowMaker> own = workers.empty() ? make_rows() : nullptr;
    if (workers.empty() && !own) queue.stop();
    std::size_t expected = 0;
    for (std::uint64_t c = 0; c < chunks; ++c) {
      if (own) fill_next_chunk(job, *own, queue, expected);
      Chunk chunk = queue.next_to_write(c);
      if (!chunk.ready) {
        written.complete = false;
        break;
      }
      file.write_block(chunk.rows.text);
      written.rows += chunk.rows.rows;
      written.memos_unread += chunk.rows.memos_unread;
      queue.give_back(std::move(chunk.rows.text));
    }
  }
  return written;
}

RowsWritten write_rows_in_parallel(const SourceTable& source, const std::string& encoding, CellOptions cells,
                                   const TextRows& rows, const KeepRecord& keep, reports::ReportFile& file,
                                   ParallelRows parallel) {
  const MakeRowMaker make = [&]() -> std::unique_ptr<RowMaker> {
    std::unique_ptr<platform::Utf8Decoder> decoder;
    if (!platform::Utf8Decoder::open(encoding, decoder).ok()) return nullptr;
    return std::make_unique<TextRowMaker>(source, std::move(decoder), cells, rows);
  };
  return write_chunks_in_order(source.table, keep, make, file, parallel);
}

RowsWritten write_lines_in_parallel(const tables::Table& table, const reports::ConversionLine& line,
                                    const KeepRecord& keep, reports::ReportFile& file,
                                    ParallelRows parallel) {
  const MakeRowMaker make = [&]() -> std::unique_ptr<RowMaker> {
    return std::make_unique<AsciiLineMaker>(line);
  };
  return write_chunks_in_order(table, keep, make, file, parallel);
}

}  // namespace tarsel::convert
