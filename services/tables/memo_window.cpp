/*
 * Serves memo bytes from a few buffers and reads the file only when none of them holds the range
 * asked for. plan() groups the sorted starts into spans; on a miss, from() reads the whole span
 * around the offset into the buffer least recently used. Without a fitting span, a miss reads a
 * small window instead.
 */
#include "services/tables/memo_window.h"

#include <algorithm>

namespace tarsel::tables {

void MemoWindow::plan(std::vector<std::uint64_t>& starts) {
  if (!std::is_sorted(starts.begin(), starts.end())) std::sort(starts.begin(), starts.end());
  planned_.clear();
  // A window runs a tail past its last start, so the starts may spread only over the rest: with
  // 256 KB and 4 KB, over 252 KB.
  const std::uint64_t reach = sizes_.most > sizes_.tail ? sizes_.most - sizes_.tail : 0;
  for (const std::uint64_t s : starts) {
    if (!planned_.empty() && s - planned_.back().first <= reach)
      planned_.back().last = s;
    else
      planned_.push_back({s, s});
  }
}

int MemoWindow::holding(std::uint64_t offset, std::size_t want) const {
  for (int i = 0; i < static_cast<int>(kBuffers); ++i) {
    const Buffer& b = buffers_[i];
    const std::uint64_t end = b.start + b.bytes.size();
    // A buffer that reaches the file's end serves even with fewer than `want` bytes, as a new read
    // could bring no more.
    if (!b.bytes.empty() && offset >= b.start && offset <= end && (end - offset >= want || end == file_size_))
      return i;
  }
  return -1;
}

MemoWindow::Span MemoWindow::read_span(std::uint64_t offset, std::size_t want) const {
  const auto after = std::upper_bound(planned_.begin(), planned_.end(), offset,
                                      [](std::uint64_t o, const Span& s) { return o < s.first; });
  if (after != planned_.begin()) {
    const Span& span = *(after - 1);
    // Starts 512 and 2560 with a 4096-byte tail make one read of 512 to 6656; 5000 bytes at 2560
    // would end at 7560, so they get a window of their own.
    if (offset <= span.last && offset + want <= span.last + sizes_.tail) return {span.first, span.last + sizes_.tail};
  }
  return {offset, offset + std::max<std::uint64_t>(want, sizes_.tail)};
}

std::optional<std::string_view> MemoWindow::from(std::uint64_t offset, std::size_t want) {
  if (offset > file_size_) return std::nullopt;
  const int held_by = holding(offset, want);
  Buffer& b = held_by >= 0 ? buffers_[held_by]
                           : *std::min_element(std::begin(buffers_), std::end(buffers_),
                                               [](const Buffer& x, const Buffer& y) { return x.used < y.used; });
  if (held_by < 0) {
    const Span span = read_span(offset, want);
    b.start = span.first;
    b.bytes.resize(static_cast<std::size_t>(std::min(span.last, file_size_) - span.first));
    ++file_reads_;
    if (!table_.read_memo_bytes(b.start, b.bytes).ok()) {
      // `start` already names the new place, so bytes left here would be served as if they came
      // from it.
      b.bytes.clear();
      return std::nullopt;
    }
  }
  b.used = ++clock_;
  return std::string_view(b.bytes).substr(static_cast<std::size_t>(offset - b.start));
}

std::optional<std::string_view> MemoWindow::held(std::uint64_t offset, std::size_t size) const {
  const int i = holding(offset, size);
  if (i < 0) return std::nullopt;
  const Buffer& b = buffers_[i];
  if (b.start + b.bytes.size() - offset < size) return std::nullopt;  // the file ends first
  return std::string_view(b.bytes).substr(static_cast<std::size_t>(offset - b.start), size);
}

std::uint64_t MemoWindow::offset_of(std::string_view view) const {
  for (const Buffer& b : buffers_)
    if (view.data() >= b.bytes.data() && view.data() <= b.bytes.data() + b.bytes.size())
      return b.start + static_cast<std::uint64_t>(view.data() - b.bytes.data());
  return 0;
}

}  // namespace tarsel::tables
