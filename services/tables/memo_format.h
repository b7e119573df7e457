#pragma once
// The memo file forms of table_version.h, as pure functions over bytes:
// the one place where a memo's block size, pointer, start and end are read,
// for the program's tables, the converter and its damage report.
//   dBASE III (.DBT): 512-byte blocks, block 0 the header; a memo ends at
//     its first 1Ah byte.
//   dBASE IV (.DBT): the block size at bytes 20-21 of the header (512 when
//     below 32); a memo starts with FFh FFh 08h 00h and its length
//     (little-endian, the 8 bytes included); one without that start reads
//     as a dBASE III memo.
//   FoxPro (.FPT): the block size big-endian at bytes 6-7, a 512-byte
//     header; a memo starts with its type and length (big-endian, 4 bytes
//     each), then the bytes.
// Trailing 1Ah bytes and zeros of a memo's fill are not part of its text
// when its end is given by a length or by the file's end.
//
// No memo is read past kMemoCap bytes of text: a longer one (or one whose
// end lies further on, a memo file of a hole without an end byte) is cut
// there, so a memo costs at most kMemoWindow bytes whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "services/tables/table_version.h"

namespace tarsel::tables {

// The longest memo text read: 1 MiB.
inline constexpr std::size_t kMemoCap = std::size_t{1} << 20;
// The bytes from a memo's first block on that always decide it: its 8-byte
// start, the cap and one more byte.
inline constexpr std::size_t kMemoWindow = kMemoCap + 9;

enum class MemoProblem { kNone, kPastEnd, kInHeader, kNoEnd, kNotABlock, kCut };

struct MemoRead {
  std::string_view text;  // as far as it could be read, at most kMemoCap bytes
  MemoProblem problem = MemoProblem::kNone;
};

struct MemoLayout {
  MemoForm form = MemoForm::kDbase3;
  std::uint32_t block_size = 512;
  std::uint64_t header_bytes = 512;  // blocks that start inside are no memos
};

// The layout that a memo file's first bytes (its header, or as much as
// the file has) give.
MemoLayout memo_layout(std::string_view head, MemoForm form);

// Where the memo at `block` starts in a memo file of `file_size` bytes;
// a problem (kPastEnd, kInHeader) when it cannot start there. Block 0
// is no memo: offset 0 and kNone, and the caller reads nothing.
struct MemoPlace {
  std::uint64_t offset = 0;
  MemoProblem problem = MemoProblem::kNone;
};
MemoPlace memo_place(std::uint32_t block, const MemoLayout& layout, std::uint64_t file_size);

// The memo in `rest`, the bytes from its first block on (rest.size() at
// least kMemoWindow, or up to the file's end when `to_end`). nullopt when
// `rest` ends before the file does and the memo may go on past it: the
// caller reads more.
std::optional<MemoRead> memo_in(std::string_view rest, MemoForm form, bool to_end);

// The memo at `block` of a memo file held whole in `file` (a map).
MemoRead memo_at(std::string_view file, const MemoLayout& layout, std::uint32_t block);

// The block number in a memo field: digits padded with blanks (or NULs) in
// dBASE and FoxPro 2.x tables (blanks alone: 0), 4 bytes little-endian in
// Visual FoxPro's. nullopt for anything else, digits with blanks between
// them ("12 3") included, or a number past 32 bits.
std::optional<std::uint32_t> memo_field_block(std::string_view raw, bool visual_foxpro);

// "memo pointer past the end of the memo file", ...
std::string_view memo_problem_text(MemoProblem problem);

}  // namespace tarsel::tables
