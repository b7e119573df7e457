#include "services/tables/memo_window.h"

#include <algorithm>

namespace tarsel::tables {

bool MemoWindow::holds(std::uint64_t offset, std::size_t want) const {
  const std::uint64_t end = start_ + bytes_.size();
  return offset >= start_ && offset <= end && (end - offset >= want || end == file_size_);
}

std::optional<std::string_view> MemoWindow::held(std::uint64_t offset, std::size_t size) const {
  if (offset < start_ || offset - start_ > bytes_.size() || bytes_.size() - (offset - start_) < size)
    return std::nullopt;
  return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - start_), size);
}

std::optional<std::string_view> MemoWindow::from(std::uint64_t offset, std::size_t want) {
  if (offset > file_size_) return std::nullopt;
  if (!holds(offset, want)) {
    // Next to the window (the next memos of the pass): a whole window from
    // there on; far from it, a small one.
    const std::uint64_t end = start_ + bytes_.size();
    const bool near = offset >= start_ && offset <= end + sizes_.near;
    const std::uint64_t size = std::min<std::uint64_t>(std::max(want, near ? sizes_.near : sizes_.far), file_size_ - offset);
    start_ = offset;
    bytes_.resize(static_cast<std::size_t>(size));
    if (!table_.read_memo_bytes(offset, bytes_).ok()) {
      bytes_.clear();
      return std::nullopt;
    }
  }
  return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - start_));
}

}  // namespace tarsel::tables
