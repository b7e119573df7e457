#include "services/tables/ordered_pass.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/cores.h"

namespace tarsel::tables {

unsigned pass_threads() { return platform::usable_cores(); }

void PassSink::end_line(std::string_view group) {
  if (!piece_.runs.empty() && piece_.runs.back().group == group) {
    piece_.runs.back().end = piece_.text.size();
    ++piece_.runs.back().lines;
  } else {
    piece_.runs.push_back({piece_.text.size(), 1, std::string(group)});
  }
  if (piece_.text.size() >= kPieceBytes) hand_over();
}

void PassSink::hand_over() {
  if (piece_.runs.empty() && piece_.text.empty()) return;
  if (piece_.runs.empty() || piece_.runs.back().end < piece_.text.size())  // text of no ended line
    piece_.runs.push_back({piece_.text.size(), 0, piece_.runs.empty() ? std::string() : piece_.runs.back().group});
  take(piece_);
}

namespace {

void write_piece(const PassPiece& piece, const WriteLines& write) {
  std::size_t from = 0;
  for (const PassPiece::Run& run : piece.runs) {
    write(run.group, std::string_view(piece.text).substr(from, run.end - from), run.lines);
    from = run.end;
  }
}

// The calling thread's lines, written as they are made.
class DirectSink : public PassSink {
 public:
  explicit DirectSink(const WriteLines& write) : write_(write) {}

 private:
  void take(PassPiece& piece) override {
    write_piece(piece, write_);
    piece.clear();
  }
  const WriteLines& write_;
};

// A chunk that may not be written before its lines are made and handed in
// whole: the one being written may hold this much at once.
constexpr std::size_t kWrittenChunkBytes = std::size_t{8} << 20;

class OrderedPass {
 public:
  OrderedPass(const PassPlan& plan, const MakeChunkMaker& make_maker, const WriteLines& write)
      : make_maker_(make_maker),
        write_(write),
        threads_(plan.chunks <= 1 ? 0 : static_cast<unsigned>(std::min<std::size_t>(plan.threads, plan.chunks))),
        window_(plan.window ? plan.window : std::size_t{16} * std::max(1u, threads_)),
        bytes_in_flight_(plan.bytes_in_flight ? plan.bytes_in_flight : kBytesInFlight),
        limit_(plan.chunks),
        slots_(window_) {}

  PassEnd run() {
    std::vector<std::jthread> workers;
    struct StopOnExit {
      OrderedPass& pass;
      ~StopOnExit() { pass.stop(); }
    } stop_on_exit{*this};  // before the workers are joined
    start(workers);
    for (std::size_t c = 0;; ++c) {
      std::unique_lock lock(mutex_);
      if (c >= limit_) break;
      if (!write_chunk(c, lock)) break;
    }
    return end_;
  }

 private:
  struct Slot {
    std::vector<PassPiece> pieces;
    std::size_t bytes = 0;
    bool done = false;
    std::exception_ptr failure;
  };

  class WorkerSink : public PassSink {
   public:
    explicit WorkerSink(OrderedPass& pass) : pass_(pass) {}
    std::size_t chunk = 0;
    void drop() { piece_.clear(); }

   private:
    void take(PassPiece& piece) override { pass_.queue(chunk, piece); }
    OrderedPass& pass_;
  };

  void start(std::vector<std::jthread>& workers) {
    {
      const std::lock_guard lock(mutex_);
      working_ = threads_;
    }
    for (unsigned t = 0; t < threads_; ++t) {
      try {
        workers.emplace_back([this, t] { work(t); });
      } catch (const std::system_error&) {
        // No thread to be had: those started do the work, else the calling thread.
        const std::lock_guard lock(mutex_);
        working_ -= threads_ - t;
        break;
      }
    }
  }

  void work(unsigned worker) {
    std::unique_ptr<ChunkMaker> maker;
    try {
      maker = make_maker_(worker);
    } catch (...) {
    }
    if (maker) {
      WorkerSink sink(*this);
      while (take_chunk(sink.chunk)) {
        bool go_on = true;
        std::exception_ptr failure;
        try {
          go_on = maker->make(sink.chunk, sink);
          sink.hand_over();
        } catch (...) {
          failure = std::current_exception();
          sink.drop();
        }
        finish_chunk(sink.chunk, go_on, failure);
      }
    }
    const std::lock_guard lock(mutex_);
    --working_;
    filled_.notify_all();
  }

  bool take_chunk(std::size_t& chunk) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || next_ >= limit_ || next_ < written_ + window_; });
    if (stopped_ || next_ >= limit_) return false;
    chunk = next_++;
    return true;
  }

  void queue(std::size_t chunk, PassPiece& piece) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[chunk % window_];
    room_.wait(lock, [&] {
      return stopped_ || (chunk == written_ ? slot.bytes < kWrittenChunkBytes : in_flight_ < bytes_in_flight_);
    });
    if (stopped_) return piece.clear();
    slot.bytes += piece.text.size();
    in_flight_ += piece.text.size();
    slot.pieces.push_back(std::move(piece));
    piece = PassPiece{};
    if (!spare_texts_.empty()) {
      piece.text = std::move(spare_texts_.back());
      spare_texts_.pop_back();
    }
    if (chunk == written_) filled_.notify_all();
  }

  void finish_chunk(std::size_t chunk, bool go_on, std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    Slot& slot = slots_[chunk % window_];
    slot.done = true;
    slot.failure = failure;
    if (!go_on || failure) end_here(chunk);
    if (chunk == written_) filled_.notify_all();
  }

  // No chunk after `chunk` is made or written (the lock is held).
  void end_here(std::size_t chunk) {
    if (chunk >= limit_) return;  // a chunk before it ended the pass already
    limit_ = chunk + 1;
    end_.stopped_after = chunk;
    room_.notify_all();
  }

  // Writes chunk c as its pieces come; false when the pass ends here.
  bool write_chunk(std::size_t c, std::unique_lock<std::mutex>& lock) {
    Slot& slot = slots_[c % window_];
    for (;;) {
      filled_.wait(lock, [&] { return !slot.pieces.empty() || slot.done || (working_ == 0 && next_ <= c); });
      if (!slot.pieces.empty()) {
        write_pieces(slot, lock);
        continue;
      }
      if (slot.done) break;
      next_ = c + 1;  // no thread will make it: the calling thread does
      lock.unlock();
      const bool go_on = make_here(c);
      lock.lock();
      if (!own_) return false;
      slot.done = true;
      if (!go_on) end_here(c);
      break;
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    slot.done = false;
    written_ = c + 1;
    room_.notify_all();
    return true;
  }

  void write_pieces(Slot& slot, std::unique_lock<std::mutex>& lock) {
    std::vector<PassPiece> pieces;
    pieces.swap(slot.pieces);
    in_flight_ -= slot.bytes;
    slot.bytes = 0;
    room_.notify_all();
    lock.unlock();
    for (const PassPiece& piece : pieces) write_piece(piece, write_);
    lock.lock();
    for (PassPiece& piece : pieces) {
      piece.text.clear();
      spare_texts_.push_back(std::move(piece.text));
    }
  }

  bool make_here(std::size_t c) {
    if (!own_tried_) {
      own_tried_ = true;
      own_ = make_maker_(threads_);
    }
    if (!own_) {
      end_.complete = false;
      return false;
    }
    DirectSink sink(write_);
    const bool go_on = own_->make(c, sink);
    sink.hand_over();
    return go_on;
  }

  void stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    room_.notify_all();
    filled_.notify_all();
  }

  const MakeChunkMaker& make_maker_;
  const WriteLines& write_;
  const unsigned threads_;
  const std::size_t window_;
  const std::size_t bytes_in_flight_;

  std::mutex mutex_;
  std::condition_variable room_;    // a chunk or bytes came free, or the pass ends
  std::condition_variable filled_;  // the chunk being written has lines, or is done
  std::size_t limit_;               // chunks to write
  std::size_t next_ = 0;            // the next chunk to take
  std::size_t written_ = 0;         // the chunk being written
  std::size_t in_flight_ = 0;       // bytes made and not written
  unsigned working_ = 0;            // threads that may still take chunks
  bool stopped_ = false;
  std::vector<Slot> slots_;
  std::vector<std::string> spare_texts_;  // texts of written pieces, for new ones

  std::unique_ptr<ChunkMaker> own_;  // the calling thread's, made when needed
  bool own_tried_ = false;
  PassEnd end_;
};

}  // namespace

PassEnd run_ordered_pass(const PassPlan& plan, const MakeChunkMaker& make_maker, const WriteLines& write) {
  return OrderedPass(plan, make_maker, write).run();
}

}  // namespace tarsel::tables
