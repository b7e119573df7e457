#pragma once
// The bytes of a memo file read from the file in windows into one buffer
// of its own, for a pass whose memos mostly follow one another: a window
// holds the memos of many records, so that a pass costs one read for
// them all and maps nothing. The pass says how far the memos it reads next
// reach, so that a window stops after them; a memo far from the others (a
// record rewritten later names a memo at the file's end) gets a small
// window of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/tables/table.h"

namespace tarsel::tables {

struct MemoWindowSizes {
  std::size_t most = std::size_t{256} << 10;  // with the records read beside it, within a core's cache
  std::size_t tail = std::size_t{4} << 10;    // read past the last memo start: most memos are shorter
};

class MemoWindow {
 public:
  using Sizes = MemoWindowSizes;
  explicit MemoWindow(const Table& table, Sizes sizes = {})
      : table_(table), file_size_(table.memo_file_size()), sizes_(sizes) {}

  // The bytes from `offset` on that the window holds, at least `want` of
  // them (fewer only where the file ends first); nothing when the read
  // fails. Valid until the next call. `reach` is the last memo start the
  // pass knows it will read soon, after `offset`.
  std::optional<std::string_view> from(std::uint64_t offset, std::size_t want, std::uint64_t reach = 0);
  // The bytes [offset, offset + size) when the window holds them all.
  std::optional<std::string_view> held(std::uint64_t offset, std::size_t size) const;
  // The file offset of a view that from() gave since the window last moved.
  std::uint64_t offset_of(std::string_view view) const {
    return start_ + static_cast<std::uint64_t>(view.data() - bytes_.data());
  }
  std::uint64_t file_size() const { return file_size_; }

 private:
  bool holds(std::uint64_t offset, std::size_t want) const;
  std::uint64_t read_size(std::uint64_t offset, std::size_t want, std::uint64_t reach) const;

  const Table& table_;
  const std::uint64_t file_size_;
  const Sizes sizes_;
  std::string bytes_;
  std::uint64_t start_ = 0;  // the file offset of bytes_[0]
};

}  // namespace tarsel::tables
