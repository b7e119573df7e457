#pragma once
// The memo file of an open table, in any of the forms of memo_format.h,
// read by its functions (so no memo costs more than kMemoWindow bytes
// whatever the file holds). Memos are written in the dBASE III form, ended
// by two 1Ah bytes and padded to the block size.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/tables/dbf_mapped_file.h"
#include "services/tables/memo_format.h"

namespace tarsel::tables {

class MemoFile {
 public:
  static constexpr std::uint32_t kBlockSize = 512;

  Status open(const std::filesystem::path& path, MemoForm form,
              platform::LinkRule links = platform::LinkRule::kFollow);
  void close() {
    file_.close();
    forget_recent();
  }
  bool is_open() const { return file_.is_open(); }
  bool writable() const { return file_.writable(); }
  bool kept_from_writing() const { return file_.kept_from_writing(); }

  // The text of the memo that starts at `block` (at most kMemoCap bytes);
  // empty for block 0 or a block past the file's end. Valid until the next
  // append, and one read from far away (see text()) until other such reads
  // have pushed it out of the recent memos: at most kRecentMemos of them,
  // holding at most kRecentBytes of texts besides the newest.
  std::string_view text(std::uint32_t block) const;
  static constexpr std::size_t kRecentMemos = 8;
  static constexpr std::size_t kRecentBytes = std::size_t{4} << 20;
  // The bytes of text the recent memos hold.
  std::size_t recent_bytes() const { return recent_bytes_; }
  // The same text, always through the map and without touching what the
  // reads above remember: safe from several threads at once.
  std::string_view text_in_map(std::uint32_t block) const;
  // The memo with what is wrong with it, through the map like text_in_map().
  MemoRead read_in_map(std::uint32_t block) const { return memo_at(file_.bytes(), layout_, block); }
  // The same text read from the file into `buffer`, mapping nothing: safe
  // from several threads at once, each with its own buffer.
  std::string_view text_by_read(std::uint32_t block, std::string& buffer, int own = -1) const;
  // Where the memo that starts at `block` begins in the file; nothing for
  // block 0 or a block that starts no memo (its text is empty).
  std::optional<std::uint64_t> start_of(std::uint32_t block) const;
  MemoForm form() const { return layout_.form; }
  std::uint64_t size() const { return file_.size(); }
  // Reads out.size() bytes at `offset` from the file itself, not the map.
  Status read_at(std::uint64_t offset, std::string& out) const { return file_.read_at(offset, out); }
  // The memo's text in `rest`, the file's bytes from its start (`to_end`
  // when they reach the file's end), as text_by_read() reads it; nothing
  // when it may go on past them.
  std::optional<std::string_view> text_in(std::string_view rest, bool to_end) const;
  const MappedFile& file() const { return file_; }
  // Lets go of the map's pages under `text` (a view from text_in_map()).
  void release(std::string_view text) const;
  void release_all() const { file_.release(0, file_.size()); }
  // The whole file as mapped.
  std::string_view bytes() const { return file_.bytes(); }
  // False when a memo field names a block past the end of the file or
  // inside its header.
  bool holds(std::uint32_t block) const;

  // Appends a memo; returns its first block number through `block`.
  Status append(std::string_view text, std::uint32_t& block);
  Status flush() { return file_.flush(); }
  void set_faults(platform::FileFaults* faults) { file_.set_faults(faults); }

  // The header block of a memo file whose next free block is `next_free`.
  static std::string header_block(std::uint32_t next_free);
  // A memo's bytes as written: the text, 1Ah 1Ah, zeros to the block's end.
  static std::string encode(std::string_view text);

 private:
  void forget_recent();
  // Reads the memo at `at` from the file (not the map) into the recent memos.
  std::string_view read_far(std::uint32_t block, std::uint64_t at) const;
  // The memo at `at` read from the file into `buffer` (through the map when
  // the read fails).
  std::string_view read_into(std::uint32_t block, std::uint64_t at, std::string& buffer, int own = -1) const;
  void keep_recent(std::uint32_t block, std::string_view text) const;

  // A memo within this many bytes after the one read before counts as near;
  // after kStreakForMap near ones in a row, memos come through the map.
  static constexpr std::uint64_t kNearBytes = 64 * 1024;
  static constexpr int kStreakForMap = 4;
  // Bytes read first for a memo from far away; doubled until it is whole.
  // Two blocks hold most descriptions: a listing in type order reads one
  // memo per record this way, and what it copies beyond the memo's end is
  // a good part of its time.
  static constexpr std::uint64_t kFirstRead = 1024;

  struct RecentMemo {
    std::uint32_t block;
    std::string text;
  };

  MappedFile file_;
  MemoLayout layout_;
  mutable std::uint32_t last_block_ = 0;
  mutable bool last_in_map_ = true;
  mutable int near_streak_ = 0;
  mutable std::deque<RecentMemo> recent_;  // newest first
  mutable std::size_t recent_bytes_ = 0;
  mutable std::string window_;  // the bytes read for a memo from far away
};

}  // namespace tarsel::tables
