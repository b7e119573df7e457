#pragma once
// Reads the memos of a memo file of any of the forms of table_version.h in
// one pass over its table, through a memory map whose pages the caller lets
// go of as the pass goes on (release()), so memory stays flat in the file's
// size. Reads change nothing, so several threads may read at once. Each
// memo read says what is wrong with it, for the damage report and for
// conversions that count what they could not read.
//   dBASE III (.DBT): 512-byte blocks, block 0 the header; a memo ends at
//     its first 1Ah byte.
//   dBASE IV (.DBT): the block size at bytes 20-21 of the header; a memo
//     starts with FFh FFh 08h 00h and its length (little-endian, the 8
//     bytes included); one without that start reads as a dBASE III memo.
//   FoxPro (.FPT): the block size big-endian at bytes 6-7, a 512-byte
//     header; a memo starts with its type and length (big-endian, 4 bytes
//     each), then the bytes.
// Trailing 1Ah bytes and zeros of a memo's fill are not part of its text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "services/tables/dbf_mapped_file.h"
#include "services/tables/table_version.h"

namespace tarsel::tables {

enum class MemoProblem { kNone, kPastEnd, kInHeader, kNoEnd, kNotABlock };

struct MemoRead {
  std::string_view text;  // as far as it could be read
  MemoProblem problem = MemoProblem::kNone;
};

class MemoReader {
 public:
  Status open(const std::filesystem::path& path, MemoForm form);
  bool is_open() const { return file_.is_open(); }
  // The memo that starts at `block` (0: no memo). Valid until the next read.
  MemoRead read(std::uint32_t block) const;
  // Lets go of the map's pages from `from` to the end of `to` (texts read
  // before); they come back on the next touch.
  void release(std::string_view from, std::string_view to) const;
  std::uint32_t block_size() const { return block_size_; }

 private:
  MemoRead read_dbase(std::string_view rest) const;
  MemoRead read_foxpro(std::string_view rest) const;

  MappedFile file_;
  MemoForm form_ = MemoForm::kDbase3;
  std::uint32_t block_size_ = 512;
  std::uint64_t header_bytes_ = 512;
};

// The block number in a memo field: digits padded with blanks in dBASE and
// FoxPro 2.x tables (blanks alone: 0), 4 bytes little-endian in Visual
// FoxPro's. nullopt for anything else or a number past 32 bits.
std::optional<std::uint32_t> memo_field_block(std::string_view raw, bool visual_foxpro);

// "a memo pointer past the end of the memo file", ...
std::string_view memo_problem_text(MemoProblem problem);

}  // namespace tarsel::tables
