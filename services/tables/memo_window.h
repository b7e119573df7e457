#pragma once
// The bytes of a memo file read from the file in windows into buffers of
// its own, for a pass over the memos of many records: the pass names the
// memos it reads next (plan()), in any order, and those that lie close
// together come in one read, so that a pass costs few reads and maps
// nothing. Memos in record order come in one window after another; the
// memos of two fields written one field after the other come in a window
// for each; a memo far from the others (a record rewritten later names a
// memo at the file's end) gets a small window of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/table.h"

namespace tarsel::tables {

struct MemoWindowSizes {
  std::size_t most = std::size_t{256} << 10;  // with the records read beside it, within a core's cache
  std::size_t tail = std::size_t{4} << 10;    // read past a memo's start: most memos are shorter
};

class MemoWindow {
 public:
  using Sizes = MemoWindowSizes;
  explicit MemoWindow(const Table& table, Sizes sizes = {})
      : table_(table), file_size_(table.memo_file_size()), sizes_(sizes) {}

  // The starts of the memos read next (reordered here).
  void plan(std::vector<std::uint64_t>& starts);
  // The bytes from `offset` on that a window holds, at least `want` of
  // them (fewer only where the file ends first); nothing when the read
  // fails. Valid until the next call.
  std::optional<std::string_view> from(std::uint64_t offset, std::size_t want);
  // The bytes [offset, offset + size) when a window holds them all.
  std::optional<std::string_view> held(std::uint64_t offset, std::size_t size) const;
  // The file offset of a view that from() gave since.
  std::uint64_t offset_of(std::string_view view) const;
  std::uint64_t file_size() const { return file_size_; }
  // The reads of the file made so far.
  std::size_t reads() const { return file_reads_; }

  static constexpr std::size_t kBuffers = 4;

 private:
  struct Buffer {
    std::uint64_t start = 0;  // the file offset of bytes[0]
    std::string bytes;
    std::uint64_t used = 0;  // when it last served a read
  };
  struct Span {
    std::uint64_t first, last;  // memo starts
  };
  // The buffer that holds `want` bytes at `offset`, or -1.
  int holding(std::uint64_t offset, std::size_t want) const;
  // The bytes to read for `want` bytes at `offset`: its planned window, or
  // a small one.
  Span read_span(std::uint64_t offset, std::size_t want) const;

  const Table& table_;
  const std::uint64_t file_size_;
  const Sizes sizes_;
  Buffer buffers_[kBuffers];
  std::uint64_t clock_ = 0;  // counts the calls served: when a buffer last served one
  std::size_t file_reads_ = 0;
  std::vector<Span> planned_;  // in rising order, each within sizes_.most
};

}  // namespace tarsel::tables
