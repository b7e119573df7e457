#pragma once
// A dBASE memo file. In the plain form (version 83h tables) memos are
// stored in 512-byte blocks and a memo's text ends at its first 1Ah byte or
// at the file's end. In the length-prefixed form (version 8Bh) each memo
// starts with FFh FFh 08h 00h and a 32-bit length, and the block size comes
// from the file header. Memos are written in the plain form, ended by two
// 1Ah bytes and padded to the block size.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/tables/dbf_mapped_file.h"

namespace tarsel::tables {

class MemoFile {
 public:
  static constexpr std::uint32_t kBlockSize = 512;

  Status open(const std::filesystem::path& path, bool length_prefixed,
              platform::LinkRule links = platform::LinkRule::kFollow);
  void close() {
    file_.close();
    forget_recent();
  }
  bool is_open() const { return file_.is_open(); }
  bool writable() const { return file_.writable(); }

  // The text of the memo that starts at `block`; empty for block 0 or a
  // block past the file's end. Valid until the next append, and one read
  // from far away (see text()) until kRecentMemos more have been.
  std::string_view text(std::uint32_t block) const;
  static constexpr std::size_t kRecentMemos = 8;
  // The same text, always through the map and without touching what the
  // reads above remember: safe from several threads at once.
  std::string_view text_in_map(std::uint32_t block) const;
  // Lets go of the map's pages under `text` (a view from text_in_map()).
  void release(std::string_view text) const;
  void release_all() const { file_.release(0, file_.size()); }
  // The whole file as mapped.
  std::string_view bytes() const { return file_.bytes(); }
  // False when a memo field names a block past the end of the file.
  bool holds(std::uint32_t block) const;

  // Appends a memo; returns its first block number through `block`.
  Status append(std::string_view text, std::uint32_t& block);
  Status flush() { return file_.flush(); }
  void set_faults(platform::FileFaults* faults) { file_.set_faults(faults); }

  // A new, empty memo file (header block only).
  static Status create(const std::filesystem::path& path);
  // The header block of a memo file whose next free block is `next_free`.
  static std::string header_block(std::uint32_t next_free);
  // A memo's bytes as written: the text, 1Ah 1Ah, zeros to the block's end.
  static std::string encode(std::string_view text);

 private:
  void forget_recent();

  // A memo within this many bytes after the one read before counts as near;
  // after kStreakForMap near ones in a row, memos come through the map.
  static constexpr std::uint64_t kNearBytes = 64 * 1024;
  static constexpr int kStreakForMap = 4;
  // Bytes read first for a memo from far away; doubled until it is whole.
  static constexpr std::uint64_t kFirstRead = 2048;

  MappedFile file_;
  bool length_prefixed_ = false;
  std::uint32_t block_size_ = kBlockSize;
  mutable std::uint32_t last_block_ = 0;
  mutable bool last_in_map_ = true;
  mutable int near_streak_ = 0;
  mutable std::array<std::string, kRecentMemos> recent_;
  mutable std::array<std::size_t, kRecentMemos> recent_from_{};  // the text within recent_
  mutable std::array<std::size_t, kRecentMemos> recent_length_{};
  mutable std::array<std::uint32_t, kRecentMemos> recent_block_{};
  mutable std::size_t recent_next_ = 0;
};

// The block number stored in a memo field (ten digits, blanks when none).
std::uint32_t memo_block_number(std::string_view field);

}  // namespace tarsel::tables
