#pragma once
// Lets go of the mapped pages that a pass over records has read behind it.
//
// In record order each thread lets go of the records' own pages and those
// of the memo texts it read once kBytesBehind lie behind it, not after
// every few records, since each release interrupts every core that runs a
// thread of the pass; a page let go of is simply read again when touched.
// The pages a read maps around the one it touches (the kernel's fault
// around) can fall on a stretch another thread has let go of already; so
// all threads of a pass share a ResidentCap, which looks every few hundred
// records at how much of the mapped files is resident and, past
// kPassResident, lets go of every page of the maps at once. A pass that
// ends lets go of them all. (A pass in index order reads its records from
// the files instead: each read through a map would map the pages around
// it, faster than any release lets them go.)
#include <atomic>
#include <cstdint>
#include <functional>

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

// The resident pages of a pass's maps, shared by its threads.
class ResidentCap {
 public:
  // `release_all` lets go of every page of the pass's maps.
  explicit ResidentCap(std::function<void()> release_all) : release_all_(std::move(release_all)) {}
  ~ResidentCap() { release_all_(); }
  ResidentCap(const ResidentCap&) = delete;
  ResidentCap& operator=(const ResidentCap&) = delete;

  // Called by a thread every kRecordsBetweenLooks records it read.
  void look();

  static constexpr std::uint64_t kPassResident = std::uint64_t{192} << 20;
  static constexpr std::uint32_t kRecordsBetweenLooks = 512;

 private:
  std::function<void()> release_all_;
  std::atomic<bool> releasing_{false};
};

class PagesBehind {
 public:
  // `memos` may be null (a pass that reads no memo), and so may `cap`.
  PagesBehind(const Table& table, MemoPages* memos, ResidentCap* cap = nullptr,
              std::uint64_t bytes_behind = kBytesBehind)
      : table_(table), memos_(memos), cap_(cap), bytes_behind_(bytes_behind) {}

  // A stretch of consecutive records begins at `first`.
  void start(std::uint32_t first) { released_ = first; }
  // Record `recno` of the stretch was read: the pages behind it go once
  // there are enough.
  void read(std::uint32_t recno) {
    const std::uint64_t behind = std::uint64_t{recno - released_ + 1} * table_.header().record_length;
    if (behind + (memos_ ? memos_->memo_span_size() : 0) >= bytes_behind_) release_through(recno);
    counted();
  }
  // Lets go of everything read up to `last`.
  void release_through(std::uint32_t last) {
    if (last >= released_) table_.release_records(released_, last);
    if (memos_) memos_->release_memo_pages();
    released_ = last + 1;
  }

  static constexpr std::uint64_t kBytesBehind = std::uint64_t{1} << 20;

 private:
  void counted() {
    if (cap_ && ++since_look_ >= ResidentCap::kRecordsBetweenLooks) {
      since_look_ = 0;
      cap_->look();
    }
  }

  const Table& table_;
  MemoPages* memos_;
  ResidentCap* cap_;
  const std::uint64_t bytes_behind_;
  std::uint32_t released_ = 1;
  std::uint32_t since_look_ = 0;
};

}  // namespace tarsel::tables
