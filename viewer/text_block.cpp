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

// The first line end in [start, search_end); a CR whose following byte lies
// outside [0, limit) is only a line end when it is the file's last byte.
std::optional<LineSpan> TextBlock::line_end_from(int start, int search_end, int limit) const {
  if (start >= search_end) return std::nullopt;
  const void* hit =
      std::memchr(bytes_.data() + start, line_end_, static_cast<std::size_t>(search_end - start));
  if (!hit) return std::nullopt;
  const int at_end = static_cast<int>(static_cast<const std::uint8_t*>(hit) - bytes_.data());
  int next = at_end + (line_end_ == kCR ? 2 : 1);
  if (next > limit) {
    if (!(limit == valid_ && holds_file_end())) return std::nullopt;
    next = limit;
  }
  return LineSpan{at_end, next};
}

std::optional<LineSpan> TextBlock::line_at(int start, int limit) const {
  limit = std::min(limit, valid_);
  if (start < 0 || start >= limit) return std::nullopt;
  // The line end may stand right after kMaxPiece bytes of text.
  const int search_end = std::min(limit, start + kMaxPiece + 1);
  if (auto span = line_end_from(start, search_end, limit)) return span;
  if (search_end - start > kMaxPiece) return LineSpan{start + kMaxPiece, start + kMaxPiece};
  return std::nullopt;
}

void TextBlock::trim(std::optional<int> known_line_start) {
  const bool has_cr = std::memchr(bytes_.data(), kCR, static_cast<std::size_t>(valid_)) != nullptr;
  line_end_ = has_cr ? kCR : kLF;
  first_line_ = 0;
  if (offset_ > 0) {
    // Skip the part line the block begins in. When its end lies too far in,
    // the line is longer than a piece and the block's start counts as the
    // start of a piece.
    auto first = line_end_from(0, valid_, valid_);
    if (first && first->next < kHalfBlock) first_line_ = first->next;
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
