#include "tools/convert/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarsel::convert {
namespace {

constexpr unsigned kMostThreads = 8;
constexpr unsigned kChunksWaitingPerThread = 2;

struct Chunk {
  std::string text;
  std::uint64_t rows = 0;
  std::uint64_t memos_unread = 0;
  bool ready = false;
};

// The chunks between the threads that fill them and the one that writes them.
class ChunkQueue {
 public:
  ChunkQueue(std::uint64_t chunks, std::size_t window) : chunks_(chunks), slots_(window) {}

  // The next chunk to fill, or false when there is none (or the writer stopped).
  bool take(std::uint64_t& chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || next_ >= chunks_ || next_ < written_ + slots_.size(); });
    if (stopped_ || next_ >= chunks_) return false;
    chunk = next_++;
    return true;
  }
  void fill(std::uint64_t chunk, Chunk&& filled) {
    std::lock_guard lock(mutex_);
    slots_[chunk % slots_.size()] = std::move(filled);
    slots_[chunk % slots_.size()].ready = true;
    changed_.notify_all();
  }
  // Waits for `chunk` and hands it over (not ready when the fillers stopped).
  Chunk next_to_write(std::uint64_t chunk) {
    std::unique_lock lock(mutex_);
    Chunk& slot = slots_[chunk % slots_.size()];
    changed_.wait(lock, [&] { return slot.ready || stopped_; });
    Chunk out = std::move(slot);
    slot = Chunk{};
    written_ = chunk + 1;
    changed_.notify_all();
    return out;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t chunks_;
  std::uint64_t next_ = 0, written_ = 0;
  bool stopped_ = false;
  std::vector<Chunk> slots_;
};

struct Job {
  const SourceTable& source;
  const std::string& encoding;
  CellOptions cells;
  const TextRows& rows;
  const KeepRecord& keep;
  std::uint32_t chunk_records;
};

void fill_chunks(const Job& job, ChunkQueue& queue) {
  std::unique_ptr<platform::Utf8Decoder> decoder;
  if (!platform::Utf8Decoder::open(job.encoding, decoder).ok()) return queue.stop();
  RecordCells cells(job.source, *decoder, job.cells);
  const std::uint32_t count = job.source.table.record_count();
  std::size_t expected = 0;  // the text of the chunk before, so that the next seldom grows
  for (std::uint64_t chunk = 0; queue.take(chunk);) {
    Chunk out;
    out.text.reserve(expected + expected / 8);
    const auto first = static_cast<std::uint32_t>(chunk * job.chunk_records + 1);
    const std::uint32_t last = std::min<std::uint64_t>(count, first + std::uint64_t{job.chunk_records} - 1);
    for (std::uint32_t r = first; r <= last; ++r) {
      const std::string_view record = job.source.table.record_in_map(r);
      if (!job.keep(record)) continue;
      cells.decode(record);
      out.memos_unread += cells.memo_unread() ? 1 : 0;
      job.rows.append_row(cells, tables::Table::deleted(record), out.text);
      ++out.rows;
    }
    expected = out.text.size();
    // The chunk's text is a copy: the pages it came from may go.
    job.source.table.release_records(first, last);
    cells.release_memo_pages();
    queue.fill(chunk, std::move(out));
  }
}

}  // namespace

ParallelRows machine_parallel_rows() {
  ParallelRows p;
  p.threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return p;
}

RowsWritten write_rows_in_parallel(const SourceTable& source, const std::string& encoding, CellOptions cells,
                                   const TextRows& rows, const KeepRecord& keep, reports::ReportFile& file,
                                   ParallelRows parallel) {
  const std::uint32_t per_chunk = std::max<std::uint32_t>(1, parallel.chunk_records);
  const std::uint32_t count = source.table.record_count();
  const std::uint64_t chunks = (std::uint64_t{count} + per_chunk - 1) / per_chunk;
  const unsigned threads = std::max(1u, parallel.threads);
  ChunkQueue queue(chunks, std::size_t{threads} * kChunksWaitingPerThread);
  const Job job{source, encoding, cells, rows, keep, per_chunk};
  RowsWritten written;
  {
    std::vector<std::jthread> workers;
    // Stops the workers when a failed write ends the conversion early.
    struct StopOnExit {
      ChunkQueue& queue;
      ~StopOnExit() { queue.stop(); }
    } stop_on_exit{queue};
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back([&] { fill_chunks(job, queue); });
    for (std::uint64_t c = 0; c < chunks; ++c) {
      const Chunk chunk = queue.next_to_write(c);
      if (!chunk.ready) {
        written.complete = false;
        break;
      }
      file.write_block(chunk.text);
      written.rows += chunk.rows;
      written.memos_unread += chunk.memos_unread;
    }
  }
  return written;
}

}  // namespace tarsel::convert
