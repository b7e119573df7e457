/*
 * Checks the ordered pass from outside, with chunks whose text can be worked out in advance.
 * NumberedMaker makes the lines, run() drives a whole pass and gathers what the writer receives,
 * and expected_text() builds the same text in a plain loop for comparison. The makers of a pass
 * share one Numbered, which says how large the chunks are and where they stop or fail, and counts
 * the bytes made.
 */
#include "services/tables/ordered_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace tarsel::tables {
namespace {

// Chunk c holds `lines` lines "c.i\n", each padded to `width` bytes, in the
// group "g<c/3>"; chunk `stop_at` ends the pass, chunk `throw_at` fails.
struct Numbered {
  std::size_t lines = 5;
  std::size_t width = 0;
  std::size_t stop_at = static_cast<std::size_t>(-1);
  std::size_t throw_at = static_cast<std::size_t>(-1);
  // Makers on several threads add to this while the writer reads it on the calling thread, hence
  // the atomic.
  std::atomic<std::uint64_t> made{0};
};

std::string line_of(std::size_t c, std::size_t i, std::size_t width) {
  std::string line = std::to_string(c) + "." + std::to_string(i);
  // Padding never shortens a line, and the newline comes on top: width 2000 gives 2001 bytes,
  // which the byte total of the last test relies on.
  line.resize(std::max(line.size(), width), '-');
  return line + "\n";
}

class NumberedMaker : public ChunkMaker {
 public:
  explicit NumberedMaker(Numbered& shape) : shape_(shape) {}
  bool make(std::size_t c, PassSink& out) override {
    if (c == shape_.throw_at) throw std::runtime_error("chunk failed");
    const std::string group = "g" + std::to_string(c / 3);
    for (std::size_t i = 0; i < shape_.lines; ++i) {
      const std::string line = line_of(c, i, shape_.width);
      // Counted before the line can be handed over. Counted later, the line could be written
      // first, and the unsigned made minus written in run() would wrap to a huge number.
      shape_.made += line.size();
      out.text() += line;
      out.end_line(group);
    }
    // The lines are already made here, so the stopping chunk is itself written: stop_at 6 leaves
    // chunks 0 to 6, seven in all.
    return c != shape_.stop_at;
  }

 private:
  Numbered& shape_;
};

struct Written {
  std::string text;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string groups;  // each run's group, as written
  std::uint64_t most_in_flight = 0;
};

Written run(Numbered& shape, std::size_t chunks, unsigned threads, PassEnd* end = nullptr,
            const MakeChunkMaker* maker = nullptr, std::size_t bytes_in_flight = 0) {
  Written w;
  std::uint64_t written = 0;
  const MakeChunkMaker numbered = [&shape](unsigned) { return std::make_unique<NumberedMaker>(shape); };
  const WriteLines write = [&](std::string_view group, std::string_view text, std::uint64_t lines) {
    // Measured before this text is added to `written`, so the text now being written still counts
    // as in flight.
    w.most_in_flight = std::max(w.most_in_flight, shape.made.load() - written);
    written += text.size();
    if (shape.width == 0) w.text += text;
    w.bytes += text.size();
    w.lines += lines;
    // Neighbouring runs of one group are noted once, so the split into chunks and pieces does not
    // show: for seven chunks c / 3 is 0 0 0 1 1 1 2, giving "g0 g1 g2 ".
    if (w.groups.empty() || !w.groups.ends_with(std::string(group) + " ")) w.groups += std::string(group) + " ";
  };
  PassPlan plan;
  plan.chunks = chunks;
  plan.threads = threads;
  plan.bytes_in_flight = bytes_in_flight;
  const PassEnd e = run_ordered_pass(plan, maker ? *maker : numbered, write);
  if (end) *end = e;
  return w;
}

std::string expected_text(std::size_t chunks, std::size_t lines, std::size_t width = 0) {
  std::string text;
  for (std::size_t c = 0; c < chunks; ++c)
    for (std::size_t i = 0; i < lines; ++i) text += line_of(c, i, width);
  return text;
}

TEST(OrderedPassTest, LinesAreWrittenInChunkOrderWhateverTheThreads) {
  for (const std::size_t chunks : {0u, 1u, 2u, 7u, 100u})
    for (const unsigned threads : {0u, 1u, 3u, 16u}) {
      Numbered shape;
      PassEnd end;
      const Written w = run(shape, chunks, threads, &end);
      EXPECT_EQ(w.text, expected_text(chunks, 5)) << chunks << " chunks, " << threads << " threads";
      EXPECT_EQ(w.lines, chunks * 5);
      EXPECT_TRUE(end.complete);
      EXPECT_FALSE(end.stopped_after);
      if (chunks == 7) {
        EXPECT_EQ(w.groups, "g0 g1 g2 ");
      }
    }
}

TEST(OrderedPassTest, AMakerThatEndsThePassEndsItAfterItsChunk) {
  for (const unsigned threads : {0u, 4u}) {
    Numbered shape;
    shape.stop_at = 6;
    PassEnd end;
    EXPECT_EQ(run(shape, 50, threads, &end).text, expected_text(7, 5)) << threads << " threads";
    EXPECT_EQ(end.stopped_after, std::optional<std::size_t>(6));
  }
  // Nothing is left to hold back after chunk 9 of ten, yet the stop must still be reported.
  Numbered last;
  last.stop_at = 9;
  PassEnd end;
  run(last, 10, 4, &end);
  EXPECT_EQ(end.stopped_after, std::optional<std::size_t>(9)) << "the last chunk ends it too";
}

TEST(OrderedPassTest, AFailingChunkIsPassedOnAfterTheChunksBeforeIt) {
  for (const unsigned threads : {0u, 4u}) {
    Numbered shape;
    shape.throw_at = 5;
    Written w;
    EXPECT_THROW(w = run(shape, 40, threads), std::runtime_error);
  }
  Numbered shape;
  const MakeChunkMaker numbered = [&shape](unsigned) { return std::make_unique<NumberedMaker>(shape); };
  PassPlan plan;
  plan.chunks = 40;
  plan.threads = 4;
  int writes = 0;
  const WriteLines fails = [&writes](std::string_view, std::string_view, std::uint64_t) {
    if (++writes == 3) throw std::runtime_error("write failed");
  };
  EXPECT_THROW(run_ordered_pass(plan, numbered, fails), std::runtime_error) << "the threads are stopped";
}

// The calling thread makes the chunks that no thread's maker can.
TEST(OrderedPassTest, ChunksNoThreadCanMakeAreMadeByTheCallingThread) {
  Numbered shape;
  const MakeChunkMaker only_the_caller = [&shape](unsigned worker) -> std::unique_ptr<ChunkMaker> {
    // With four threads, workers 0 to 3 are the threads and 4 is the calling thread, so it alone
    // gets a maker.
    if (worker < 4) return nullptr;
    return std::make_unique<NumberedMaker>(shape);
  };
  PassEnd end;
  EXPECT_EQ(run(shape, 30, 4, &end, &only_the_caller).text, expected_text(30, 5));
  EXPECT_TRUE(end.complete);

  const MakeChunkMaker none = [](unsigned) -> std::unique_ptr<ChunkMaker> { return nullptr; };
  EXPECT_EQ(run(shape, 30, 4, &end, &none).text, "");
  EXPECT_FALSE(end.complete);
}

// Chunks of 12 MB each on 8 threads: what is made and not yet written
// stays within the bound (the bytes in flight, by default or as the plan
// says, the chunk being written twice over, a piece on each thread), not
// the chunks' size.
TEST(OrderedPassTest, TheBytesMadeAheadOfTheWritingAreBounded) {
  const std::size_t chunks = 16;
  for (const std::size_t in_flight : {kBytesInFlight, std::size_t{8} << 20}) {
    Numbered shape;
    shape.lines = 6000;
    shape.width = 2000;
    // 6000 lines of 2001 bytes make 12,006,000 bytes a chunk and 192,096,000 in all. The larger of
    // the two bounds comes to 93,396,992. The last check keeps the bound below the total, as
    // otherwise a pass that held nothing back would succeed too.
    const std::uint64_t total = chunks * shape.lines * (shape.width + 1);
    const Written w = run(shape, chunks, 8, nullptr, nullptr, in_flight == kBytesInFlight ? 0 : in_flight);
    EXPECT_EQ(w.bytes, total);
    const std::uint64_t bound = in_flight + (std::uint64_t{16} << 20) + 9 * ((std::uint64_t{1} << 20) + 8192);
    EXPECT_LE(w.most_in_flight, bound) << in_flight;
    EXPECT_LT(bound, total);
  }
}

}  // namespace
}  // namespace tarsel::tables
