/*
 * Joins neighbouring pieces into stretches, reads each stretch once and lays the results end to
 * end in one buffer. read() picks the stretches, read_stretch() fetches one and notes where its
 * pieces lie, and from() turns those notes into views. The views point into the buffer, so the
 * next read() makes them stale.
 */
#include "services/tables/gathered_reads.h"

#include <algorithm>
#include <cstring>

namespace tarsel::tables {

void GatheredReads::read(const MappedFile& file, std::span<const Piece> pieces) {
  used_ = 0;
  pieces_.assign(pieces.size(), Placed{});
  reads_ = 0;
  const std::uint64_t size = file.size();
  for (std::size_t first = 0; first < pieces.size() && pieces[first].offset < size;) {
    const std::uint64_t start = pieces[first].offset;
    // The first piece is taken whole, even past kStretchMost; the limit only keeps others from
    // joining it.
    std::uint64_t end = std::min(size, start + pieces[first].length);
    std::size_t last = first;
    for (; last + 1 < pieces.size(); ++last) {
      const Piece& next = pieces[last + 1];
      if (next.offset >= size || next.offset > end + kGapRead) break;
      // A piece inside an earlier one must not pull the end back: after 500..540, five bytes at
      // 510 leave it at 540.
      const std::uint64_t next_end = std::max(end, std::min(size, next.offset + next.length));
      if (next_end - start > kStretchMost) break;
      end = next_end;
    }
    read_stretch(file, pieces, first, last, end);
    first = last + 1;
  }
}

void GatheredReads::read_stretch(const MappedFile& file, std::span<const Piece> pieces, std::size_t first,
                                 std::size_t last, std::uint64_t end) {
  const std::uint64_t start = pieces[first].offset;
  const std::size_t at = used_, length = static_cast<std::size_t>(end - start);
  if (at + length > capacity_) {
    const std::size_t capacity = std::max(at + length, capacity_ * 2);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (at > 0) std::memcpy(grown.get(), buffer_.get(), at);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  ++reads_;
  if (!file.read_at(start, buffer_.get() + at, length).ok()) return;  // these pieces stay empty
  // Moved on only after success, so the next stretch overwrites a failed one.
  used_ = at + length;
  const std::size_t stretch_end = used_;
  for (std::size_t i = first; i <= last; ++i)
    pieces_[i] = {at + static_cast<std::size_t>(pieces[i].offset - start), stretch_end, end == file.size()};
}

std::string_view GatheredReads::from(std::size_t i) const {
  const Placed& p = pieces_[i];
  return std::string_view(buffer_.get() + p.at, p.end - p.at);
}

}  // namespace tarsel::tables
