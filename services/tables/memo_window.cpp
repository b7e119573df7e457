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

// Up to the tail past `reach`, at most the largest window, at least `want`.
std::uint64_t MemoWindow::read_size(std::uint64_t offset, std::size_t want, std::uint64_t reach) const {
  const std::uint64_t ahead = reach > offset ? reach - offset : 0;
  const std::uint64_t size = ahead >= sizes_.most ? sizes_.most : std::min<std::uint64_t>(sizes_.most, ahead + sizes_.tail);
  return std::min<std::uint64_t>(std::max<std::uint64_t>(want, size), file_size_ - offset);
}

std::optional<std::string_view> MemoWindow::from(std::uint64_t offset, std::size_t want, std::uint64_t reach) {
  if (offset > file_size_) return std::nullopt;
  if (!holds(offset, want)) {
    bytes_.resize(static_cast<std::size_t>(read_size(offset, want, reach)));
    start_ = offset;
    if (!table_.read_memo_bytes(offset, bytes_).ok()) {
      bytes_.clear();
      return std::nullopt;
    }
  }
  return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - start_));
}

}  // namespace tarsel::tables
