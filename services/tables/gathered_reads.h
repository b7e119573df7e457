#pragma once
// Many small pieces of one file (records, memos) read by few reads: the
// pieces, given in the order of their offsets, are read by one pread per
// stretch in which no two lie more than kGapRead bytes apart, the bytes
// between them included, up to kStretchMost bytes a read. Copying a few
// kilobytes between two pieces costs less than a read of its own, and the
// file is never mapped: a pass in an order of its own (an index's) reads
// what it needs and leaves nothing resident.
//
// Each piece is then seen with the bytes read after it in the same read
// (a memo whose length is not known before its end is found there), and a
// piece whose read failed is seen as nothing: its reader reads it alone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/tables/dbf_mapped_file.h"

namespace tarsel::tables {

class GatheredReads {
 public:
  struct Piece {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;  // at least this much is read, or up to the file's end
  };

  static constexpr std::uint64_t kGapRead = std::uint64_t{8} << 10;
  static constexpr std::uint64_t kStretchMost = std::uint64_t{1} << 20;

  // Reads `pieces` (offsets in ascending order) from `file`; what was read
  // before is gone.
  void read(const MappedFile& file, std::span<const Piece> pieces);
  // Piece i (of the last read) and the bytes read after it; empty when its
  // read failed or it lies past the file's end.
  std::string_view from(std::size_t i) const;
  // True when from(i) reaches the end of the file.
  bool to_end(std::size_t i) const { return pieces_[i].to_end; }
  // The reads the last read() made.
  std::size_t reads() const { return reads_; }

 private:
  struct Placed {
    std::size_t at = 0, end = 0;  // in buffer_: the piece and its stretch's end
    bool to_end = false;
  };
  void read_stretch(const MappedFile& file, std::span<const Piece> pieces, std::size_t first, std::size_t last,
                    std::uint64_t end);

  // Grown, never filled: the reads write every byte used.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0, used_ = 0;
  std::vector<Placed> pieces_;
  std::size_t reads_ = 0;
};

}  // namespace tarsel::tables
