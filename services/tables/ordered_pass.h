#pragma once
// Work split into numbered chunks, made on several threads and written in
// chunk order by the calling thread: the one engine under every parallel
// pass over records (the reports' record pass, the free-text scan ahead,
// the converter's rows).
//
// Each thread takes the next chunk and makes its lines through a maker of
// its own; the calling thread writes the lines of chunk 0, then chunk 1, and
// so on. A chunk's lines are handed over in pieces of about a megabyte as
// they are made, and a thread whose chunk is not the one being written waits
// while kBytesInFlight (or the plan's bytes_in_flight) are made and not yet
// written, so memory is bounded in bytes, not in records, however long each
// record's text is. At most
// `window` chunks are taken ahead of the one being written.
//
// One policy for threads: one per usable core, no more than there are
// chunks, none for a single chunk. When the system gives no thread (or no
// maker can be made on one), the calling thread makes each chunk itself
// just before writing it, and its lines go out as they are made.
//
// A maker that returns false ends the pass after its chunk (no later chunk
// is written); an exception thrown by a maker is passed on to the caller
// once the chunks before it are written; one thrown by the writer stops the
// threads before it is passed on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::tables {

// The threads a pass uses: one per core this process may run on.
unsigned pass_threads();

// Lines as one maker made them: runs of lines, each run of one group (a
// report without groups has one run per piece).
struct PassPiece {
  struct Run {
    std::size_t end = 0;  // within text
    std::uint64_t lines = 0;
    std::string group;
  };
  std::string text;
  std::vector<Run> runs;
  void clear() {
    text.clear();
    runs.clear();
  }
};

// Writes lines in order: `lines` lines of one group, side by side in `text`.
using WriteLines = std::function<void(std::string_view group, std::string_view text, std::uint64_t lines)>;

// Where a maker puts its lines.
class PassSink {
 public:
  virtual ~PassSink() = default;
  // The text of the lines being made: a line is appended here, then ended.
  std::string& text() { return piece_.text; }
  // Ends the line appended since the last end, as a line of `group`.
  void end_line(std::string_view group = {});
  // Hands over what was made so far (done after each chunk).
  void hand_over();

 protected:
  virtual void take(PassPiece& piece) = 0;  // leaves `piece` cleared
  PassPiece piece_;

 private:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
};

// What makes the lines of chunks on one thread.
class ChunkMaker {
 public:
  virtual ~ChunkMaker() = default;
  // Makes the lines of chunk `chunk`; false when no later chunk is wanted.
  virtual bool make(std::size_t chunk, PassSink& out) = 0;
};

// The maker of a thread (`worker` counts from 0; the calling thread's is
// the last), or null when none can be made.
using MakeChunkMaker = std::function<std::unique_ptr<ChunkMaker>(unsigned worker)>;

struct PassPlan {
  std::size_t chunks = 0;
  unsigned threads = pass_threads();  // 0: the calling thread makes every chunk
  std::size_t window = 0;             // chunks taken ahead of the one written; 0: sixteen per thread
  std::size_t bytes_in_flight = 0;    // 0: kBytesInFlight
};

struct PassEnd {
  std::optional<std::size_t> stopped_after;  // the chunk whose maker ended the pass
  bool complete = true;                       // false: no maker could be made for a chunk
};

constexpr std::size_t kBytesInFlight = std::size_t{64} << 20;

PassEnd run_ordered_pass(const PassPlan& plan, const MakeChunkMaker& make_maker, const WriteLines& write);

}  // namespace tarsel::tables
