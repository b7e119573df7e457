/*
 * Finds a memo's text in steps: memo_layout takes the block and header sizes from the file's first
 * bytes, memo_place turns a block number into an offset or a problem, and memo_in reads the text
 * from there. memo_at joins the last two for a file held whole, and memo_field_block supplies the
 * block number from a table's field. Memo texts are views into the caller's bytes, which must
 * outlive them.
 */
#include "services/tables/memo_format.h"

#include <algorithm>
#include <cstring>

#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

constexpr std::uint32_t kDefaultBlock = 512;
constexpr std::uint64_t kFoxProHeader = 512;
constexpr std::size_t kMemoStart = 8;  // the length-prefixed forms' mark or type, and the length
constexpr char kMemoEnd = 0x1A;
constexpr unsigned char kPrefixMark[4] = {0xFF, 0xFF, 0x08, 0x00};

// The caller makes sure that the bytes are there. The cast keeps a byte of 80h or more from
// spreading its sign into the higher bits; 02h 00h gives 512.
std::uint32_t big_endian(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint32_t little_endian(std::string_view b, std::size_t at, int bytes) {
  return static_cast<std::uint32_t>(util::get_little_endian(b.data() + at, static_cast<std::size_t>(bytes)));
}

// Strips from the end alone, so a zero or 1Ah inside the text stays.
std::string_view without_fill(std::string_view text) {
  while (!text.empty() && (text.back() == kMemoEnd || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// A memo of `length` bytes after its 8-byte start.
std::optional<MemoRead> counted(std::string_view rest, std::uint64_t length, bool to_end) {
  const std::string_view body = rest.substr(kMemoStart);
  // The length comes from the file and can be near 4 GiB, so it is capped before it is compared
  // with the bytes at hand.
  const std::uint64_t wanted = std::min<std::uint64_t>(length, kMemoCap);
  if (body.size() >= wanted) {
    const std::string_view text = body.substr(0, static_cast<std::size_t>(wanted));
    // A cut text is not stripped, because its last bytes come from the middle of the memo and are
    // not fill.
    if (length > kMemoCap) return MemoRead{text, MemoProblem::kCut};
    return MemoRead{without_fill(text), MemoProblem::kNone};
  }
  if (!to_end) return std::nullopt;
  return MemoRead{without_fill(body), MemoProblem::kNoEnd};
}

// A memo that ends at its first 1Ah byte.
std::optional<MemoRead> ended(std::string_view rest, bool to_end) {
  // The search covers one byte past the cap, so a memo of exactly kMemoCap bytes still finds its
  // end and is not reported as cut.
  const auto end = rest.substr(0, kMemoCap + 1).find(kMemoEnd);
  if (end != std::string_view::npos) return MemoRead{rest.substr(0, end), MemoProblem::kNone};
  if (rest.size() > kMemoCap) return MemoRead{rest.substr(0, kMemoCap), MemoProblem::kCut};
  if (!to_end) return std::nullopt;
  return MemoRead{without_fill(rest), MemoProblem::kNoEnd};
}

}  // namespace

MemoLayout memo_layout(std::string_view head, MemoForm form) {
  MemoLayout layout{form, kDefaultBlock, kFoxProHeader};
  if (form == MemoForm::kDbase4 && head.size() >= 22) {
    const std::uint32_t size = little_endian(head, 20, 2);
    if (size >= 32) layout.block_size = size;
  } else if (form == MemoForm::kFoxPro && head.size() >= 8) {
    const std::uint32_t size = big_endian(head, 6, 2);
    if (size >= 1) layout.block_size = size;
  }
  // In the other forms the header fills block 0, so memos can start at block 1. With FoxPro blocks
  // of 64 bytes, block 7 starts at 448 inside the header and block 8 at 512 is the first allowed.
  if (form != MemoForm::kFoxPro) layout.header_bytes = layout.block_size;
  return layout;
}

MemoPlace memo_place(std::uint32_t block, const MemoLayout& layout, std::uint64_t file_size) {
  if (block == 0) return {};
  // Widened before multiplying, as a 32-bit block number times the block size can pass 32 bits.
  const std::uint64_t at = static_cast<std::uint64_t>(block) * layout.block_size;
  if (at < layout.header_bytes) return {at, MemoProblem::kInHeader};
  if (at >= file_size) return {at, MemoProblem::kPastEnd};
  return {at, MemoProblem::kNone};
}

std::optional<MemoRead> memo_in(std::string_view rest, MemoForm form, bool to_end) {
  if (form == MemoForm::kFoxPro) {
    if (rest.size() < kMemoStart) return to_end ? std::optional<MemoRead>(MemoRead{{}, MemoProblem::kNoEnd}) : std::nullopt;
    return counted(rest, big_endian(rest, 4, 4), to_end);
  }
  if (form == MemoForm::kDbase4) {
    // Fewer than 8 bytes cannot show whether the memo has the mark; at the file's end they are
    // read as a memo without it.
    if (rest.size() < kMemoStart && !to_end) return std::nullopt;
    if (rest.size() >= kMemoStart && std::memcmp(rest.data(), kPrefixMark, sizeof kPrefixMark) == 0) {
      const std::uint32_t length = little_endian(rest, 4, 4);
      // The stored length counts the 8-byte start, so 13 means 5 bytes of text. A length below 8
      // gives 0, as the unsigned subtraction would wrap.
      return counted(rest, length >= kMemoStart ? length - kMemoStart : 0, to_end);
    }
  }
  return ended(rest, to_end);
}

MemoRead memo_at(std::string_view file, const MemoLayout& layout, std::uint32_t block) {
  const MemoPlace place = memo_place(block, layout, file.size());
  if (block == 0 || place.problem != MemoProblem::kNone) return {{}, place.problem};
  const std::string_view rest = file.substr(static_cast<std::size_t>(place.offset), kMemoWindow);
  // A window of kMemoWindow bytes always decides the memo.
  return memo_in(rest, layout.form, place.offset + rest.size() == file.size()).value_or(MemoRead{});
}

std::optional<std::uint32_t> memo_field_block(std::string_view raw, bool visual_foxpro) {
  if (visual_foxpro && raw.size() == 4) return little_endian(raw, 0, 4);
  std::uint64_t n = 0;
  bool digits = false;
  bool digits_ended = false;
  for (char c : raw) {
    if (c >= '0' && c <= '9') {
      if (digits_ended) return std::nullopt;
      digits = true;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
      // Tested after each digit, so n is at most 42,949,672,959 here and cannot overflow its 64
      // bits.
      if (n > 0xFFFFFFFFu) return std::nullopt;
    } else if (c == ' ' || c == '\0') {
      // Blanks before the first digit leave this false, so "  12" and "12  " both give 12.
      digits_ended = digits;
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(n);
}

// The cut memo's text names the cap in bytes.
static_assert(kMemoCap == 1048576);

std::string_view memo_problem_text(MemoProblem problem) {
  // With no default label, a compiler can warn when a new problem has no text here.
  switch (problem) {
    case MemoProblem::kPastEnd:
      return "memo pointer past the end of the memo file";
    case MemoProblem::kInHeader:
      return "memo pointer into the memo file's header";
    case MemoProblem::kNoEnd:
      return "memo without an end";
    case MemoProblem::kNotABlock:
      return "memo pointer not a block number";
    case MemoProblem::kCut:
      return "memo longer than 1048576 bytes, read up to there";
    case MemoProblem::kNone:
      break;
  }
  return "";
}

}  // namespace tarsel::tables
