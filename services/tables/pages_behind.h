#pragma once
// Lets go of the mapped pages that a pass over consecutive records has read
// behind it: the records' own pages and those of the memo texts it read.
// They are let go of once kBytesBehind lie behind the pass, not after every
// few records, since each release interrupts every core that runs a thread
// of the pass; a page let go of is simply read again when touched.
#include <cstdint>

#include "services/tables/table.h"

namespace tarsel::tables {

// The memo texts a pass read since the last release, as its memo reader
// knows them.
class MemoPages {
 public:
  virtual ~MemoPages() = default;
  // The bytes of the memo file between the texts read since the last release.
  virtual std::uint64_t memo_span_size() const = 0;
  virtual void release_memo_pages() = 0;
};

class PagesBehind {
 public:
  // `memos` may be null (a pass that reads no memo).
  PagesBehind(const Table& table, MemoPages* memos, std::uint64_t bytes_behind = kBytesBehind)
      : table_(table), memos_(memos), bytes_behind_(bytes_behind) {}

  // A stretch of records begins at `first`.
  void start(std::uint32_t first) { released_ = first; }
  // Record `recno` was read: the pages behind it go once there are enough.
  void read(std::uint32_t recno) {
    const std::uint64_t behind = std::uint64_t{recno - released_ + 1} * table_.header().record_length;
    if (behind + (memos_ ? memos_->memo_span_size() : 0) >= bytes_behind_) release_through(recno);
  }
  // Lets go of everything read up to `last`.
  void release_through(std::uint32_t last) {
    if (last >= released_) table_.release_records(released_, last);
    if (memos_) memos_->release_memo_pages();
    released_ = last + 1;
  }

  static constexpr std::uint64_t kBytesBehind = std::uint64_t{1} << 20;

 private:
  const Table& table_;
  MemoPages* memos_;
  const std::uint64_t bytes_behind_;
  std::uint32_t released_ = 1;
};

}  // namespace tarsel::tables
