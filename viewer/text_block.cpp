#include "viewer/text_block.h"

#include <algorithm>
#include <cstring>

namespace tarsel::viewer {
namespace {

constexpr std::uint8_t kCR = '\r', kLF = '\n';

bool is_line_end(std::uint8_t byte) { return byte == kCR || byte == kLF; }

using Bytes16 = unsigned char __attribute__((vector_size(16)));

bool sixteen_hold_line_end(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  const auto hit = (v == kCR) | (v == kLF);
  std::uint64_t halves[2];
  std::memcpy(halves, &hit, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Whether `bytes` may hold kMaxPiece bytes without a CR or LF: any such
// stretch holds 126 whole sixteen-byte pieces in a row without one, which
// ordinary text never has, so most blocks are passed at sixteen bytes a step.
bool may_hold_long_line(std::span<const std::uint8_t> bytes) {
  constexpr int kPiecesInALongLine = (kMaxPiece - 15) / 16;
  int without_end = 0;
  for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
    without_end = sixteen_hold_line_end(bytes.data() + at) ? 0 : without_end + 1;
    if (without_end >= kPiecesInALongLine) return true;
  }
  return false;
}

// The position of the first CR or LF at or after `from`, looked for at most
// kLongLineScan bytes ahead.
std::optional<std::int64_t> next_line_end(const FileReader& file, std::int64_t from) {
  std::array<std::uint8_t, kBlockSize> chunk{};
  for (std::int64_t at = from; at < from + kLongLineScan;) {
    const int got = file.read_at(at, chunk);
    if (got <= 0) return std::nullopt;
    for (int i = 0; i < got; ++i)
      if (is_line_end(chunk[static_cast<std::size_t>(i)])) return at + i;
    at += got;
  }
  return std::nullopt;
}

}  // namespace

// The position of the line end `line_end` in front of the line that holds
// `position`, looked for at most kLongLineScan bytes back; 0 at the file's
// start.
std::optional<std::int64_t> line_end_before(const FileReader& file, std::int64_t position, std::uint8_t line_end) {
  std::array<std::uint8_t, kBlockSize> back{};
  for (std::int64_t to = position; to > 0 && position - to < kLongLineScan;) {
    const std::int64_t from = std::max<std::int64_t>(0, to - kBlockSize);
    const int got = file.read_at(from, std::span(back).first(static_cast<std::size_t>(to - from)));
    for (int i = got - 1; i >= 0; --i)
      if (back[static_cast<std::size_t>(i)] == line_end) return from + i;
    if (from == 0) return 0;
    if (got <= 0) break;
    to = from;
  }
  return std::nullopt;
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
  if (next > limit) [[unlikely]] {
    if (limit != valid_) return std::nullopt;
    if (holds_file_end())
      next = limit;
    else if (past_file_end(at_end, next))
      return std::nullopt;
  }
  return LineSpan{at_end, next};
}

bool TextBlock::past_file_end(int at_end, int next) const {
  return position_of(at_end) + (next - at_end) > file_size_;
}

void TextBlock::load(const FileReader& file, std::int64_t position) {
  position = std::max<std::int64_t>(position, 0);
  file_size_ = file.size();
  bool passed_over = fill(file, position);
  const std::int64_t last_position = file_size_ - 1;
  if (!passed_over && valid_ < kBlockSize && position > 0 && last_position > kBlockSize) {
    position = file_size_ - kBlockSize;
    passed_over = fill(file, position);
  }
  // A block that begins inside a long line and holds no line start after
  // it (the file's last 4096 bytes inside its long last line) begins at the
  // line end in front of that line instead, so that the line is shown from
  // its start. A line too long to find its end stays in pieces.
  if (passed_over && position > 0 && !holds_line_start()) {
    const bool has_cr = std::memchr(bytes_.data(), kCR, static_cast<std::size_t>(valid_)) != nullptr;
    if (const auto before = line_end_before(file, position, has_cr ? kCR : kLF)) fill(file, *before);
  }
  first_line_ = end_ = 0;
}

bool TextBlock::holds_line_start() const {
  const bool has_cr = std::memchr(bytes_.data(), kCR, static_cast<std::size_t>(valid_)) != nullptr;
  const void* end = std::memchr(bytes_.data(), has_cr ? kCR : kLF, static_cast<std::size_t>(valid_));
  if (!end) return false;
  const auto at = static_cast<int>(static_cast<const std::uint8_t*>(end) - bytes_.data());
  return at + (has_cr ? 2 : 1) < valid_;
}

// A line whose first kMaxPiece bytes lie in the block without a line end
// goes on in the block at its line end: the bytes between are passed over.
bool TextBlock::fill(const FileReader& file, std::int64_t position) {
  segments_[0] = Segment{0, position};
  segment_count_ = 1;
  valid_ = file.read_at(position, bytes_);
  bool passed_over = false;
  if (!may_hold_long_line(std::span(bytes_).first(static_cast<std::size_t>(valid_)))) return false;
  bool end_near = true;  // false once a line end was not found within the scan
  int run_start = 0;     // where the bytes without a line end begin
  for (int i = 0; i < valid_; ++i) {
    if (is_line_end(bytes_[static_cast<std::size_t>(i)])) {
      run_start = i + 1;
      continue;
    }
    if (i + 1 - run_start < kMaxPiece || !end_near || segment_count_ == kMostSegments) continue;
    const int kept = i + 1;
    const std::int64_t rest = position_of(kept);
    const std::optional<std::int64_t> line_end = next_line_end(file, rest);
    end_near = line_end.has_value();
    run_start = kept;
    if (!line_end || *line_end == rest) continue;
    segments_[static_cast<std::size_t>(segment_count_++)] = Segment{kept, *line_end};
    valid_ = kept + file.read_at(*line_end, std::span(bytes_).subspan(static_cast<std::size_t>(kept)));
    passed_over = true;
  }
  return passed_over;
}

std::int64_t TextBlock::position_of(int index) const {
  int s = segment_count_ - 1;
  while (s > 0 && segments_[static_cast<std::size_t>(s)].index > index) --s;
  const Segment& segment = segments_[static_cast<std::size_t>(s)];
  return segment.position + (index - segment.index);
}

std::optional<int> TextBlock::index_of(std::int64_t position) const {
  for (int s = 0; s < segment_count_; ++s) {
    const Segment& segment = segments_[static_cast<std::size_t>(s)];
    const int end = s + 1 < segment_count_ ? segments_[static_cast<std::size_t>(s + 1)].index : valid_;
    const bool last = s + 1 == segment_count_;
    if (position >= segment.position && position - segment.position <= end - segment.index - (last ? 0 : 1))
      return segment.index + static_cast<int>(position - segment.position);
  }
  return std::nullopt;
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
  return line_end_before(file, end, line_end_);
}

void TextBlock::trim(std::optional<int> known_line_start) {
  const bool has_cr = std::memchr(bytes_.data(), kCR, static_cast<std::size_t>(valid_)) != nullptr;
  line_end_ = has_cr ? kCR : kLF;
  first_line_ = 0;
  if (offset() > 0) {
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
