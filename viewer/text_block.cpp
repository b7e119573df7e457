#include "viewer/text_block.h"

#include <algorithm>
#include <cstring>

namespace tarsel::viewer {
namespace {
constexpr std::uint8_t kCR = '\r', kLF = '\n';
}

void TextBlock::load(const FileReader& file, std::int64_t position) {
  position = std::max<std::int64_t>(position, 0);
  file_size_ = file.size();
  valid_ = file.read_at(position, bytes_);
  const std::int64_t last_position = file_size_ - 1;
  if (valid_ < kBlockSize && position > 0 && last_position > kBlockSize) {
    position = file_size_ - kBlockSize;
    valid_ = file.read_at(position, bytes_);
  }
  offset_ = position;
  first_line_ = end_ = 0;
}

// The first line end in [start, search_end). A CR whose following byte lies
// outside [0, limit) is a line end only at the block's end, when that byte
// lies in the file (it is skipped unseen) or the CR is the file's last byte.
std::optional<LineSpan> TextBlock::line_end_from(int start, int search_end, int limit) const {
  if (start >= search_end) return std::nullopt;
  const void* hit =
      std::memchr(bytes_.data() + start, line_end_, static_cast<std::size_t>(search_end - start));
  if (!hit) return std::nullopt;
  const int at_end = static_cast<int>(static_cast<const std::uint8_t*>(hit) - bytes_.data());
  int next = at_end + (line_end_ == kCR ? 2 : 1);
  if (next > limit) {
    if (limit != valid_) return std::nullopt;
    if (holds_file_end())
      next = limit;
    else if (offset_ + next > file_size_)
      return std::nullopt;
  }
  return LineSpan{at_end, next};
}

std::optional<LineSpan> TextBlock::line_at(int start, int limit) const {
  limit = std::min(limit, valid_);
  if (start < 0 || start >= limit) return std::nullopt;
  // The line end may be the last byte of a block-long line.
  const int search_end = std::min(limit, start + kBlockSize);
  if (auto span = line_end_from(start, search_end, limit)) return span;
  // A whole block of the file's data without a line end is cut.
  const bool whole_block_without_end =
      valid_ - start >= kBlockSize &&
      !std::memchr(bytes_.data() + start, line_end_, static_cast<std::size_t>(kBlockSize));
  if (whole_block_without_end && start + kMaxPiece <= limit)
    return LineSpan{start + kMaxPiece, start + kMaxPiece};
  return std::nullopt;
}

std::optional<std::int64_t> TextBlock::position_holding_line_before(const FileReader& file,
                                                                    std::int64_t line_start) const {
  const int after = line_end_ == kCR ? 2 : 1;   // a line end and what it skips
  const std::int64_t end = line_start - after;  // the line end of the line before
  if (end <= 0) return 0;
  const std::int64_t from = std::max<std::int64_t>(0, end - kBlockSize);
  std::array<std::uint8_t, kBlockSize> back{};
  const int got = file.read_at(from, std::span(back).first(static_cast<std::size_t>(end - from)));
  for (int i = got - 1; i >= 0; --i)
    if (back[static_cast<std::size_t>(i)] == line_end_) return from + i;
  if (from == 0) return 0;
  return std::nullopt;
}

void TextBlock::trim(std::optional<int> known_line_start) {
  const bool has_cr = std::memchr(bytes_.data(), kCR, static_cast<std::size_t>(valid_)) != nullptr;
  line_end_ = has_cr ? kCR : kLF;
  first_line_ = 0;
  if (offset_ > 0) {
    // Skip the part line the block begins in. When no line begins inside
    // the block after it, the block lies inside a line longer than the
    // rest of the block, and its start counts as the start of a piece.
    auto first = line_end_from(0, valid_, valid_);
    if (first && first->next < valid_) first_line_ = first->next;
  }
  if (known_line_start && *known_line_start >= 0 && *known_line_start < first_line_)
    first_line_ = *known_line_start;
  // The block ends after its last whole line. At the file's end a final
  // line without line end is not shown, nor are pieces of it.
  end_ = first_line_;
  const bool file_end = holds_file_end();
  for (auto span = line_at(first_line_, valid_); span; span = line_at(span->next, valid_)) {
    const bool cut = span->text_end == span->next;
    if (!cut || !file_end) end_ = span->next;
  }
}

}  // namespace tarsel::viewer
