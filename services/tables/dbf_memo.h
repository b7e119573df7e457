#pragma once
// A dBASE memo file. In the plain form (version 83h tables) memos are
// stored in 512-byte blocks and a memo's text ends at its first 1Ah byte or
// at the file's end. In the length-prefixed form (version 8Bh) each memo
// starts with FFh FFh 08h 00h and a 32-bit length, and the block size comes
// from the file header. Memos are written in the plain form, ended by two
// 1Ah bytes and padded to the block size.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/tables/dbf_mapped_file.h"

namespace tarsel::tables {

class MemoFile {
 public:
  static constexpr std::uint32_t kBlockSize = 512;

  Status open(const std::filesystem::path& path, bool length_prefixed);
  void close() { file_.close(); }
  bool is_open() const { return file_.is_open(); }

  // The text of the memo that starts at `block`; empty for block 0 or a
  // block past the file's end. Valid until the next append.
  std::string_view text(std::uint32_t block) const;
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
  std::string_view text_at(std::uint32_t block) const;
  std::string_view prefixed_text(std::uint64_t at) const;
  MappedFile file_;
  bool length_prefixed_ = false;
  std::uint32_t block_size_ = kBlockSize;
};

// The block number stored in a memo field (ten digits, blanks when none).
std::uint32_t memo_block_number(std::string_view field);

}  // namespace tarsel::tables
