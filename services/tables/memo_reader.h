#pragma once
// Reads the memos of a memo file of any of the forms of memo_format.h in
// one pass over its table, through a memory map whose pages the caller lets
// go of as the pass goes on (release()), so memory stays flat in the file's
// size. Reads change nothing, so several threads may read at once. Each
// memo read says what is wrong with it, for the damage report and for
// conversions that count what they could not read.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "services/tables/dbf_mapped_file.h"
#include "services/tables/memo_format.h"

namespace tarsel::tables {

class MemoReader {
 public:
  Status open(const std::filesystem::path& path, MemoForm form);
  bool is_open() const { return file_.is_open(); }
  // The memo that starts at `block` (0: no memo). Valid until the next read.
  MemoRead read(std::uint32_t block) const { return memo_at(file_.bytes(), layout_, block); }
  // Lets go of the map's pages from `from` to the end of `to` (texts read
  // before); they come back on the next touch.
  void release(std::string_view from, std::string_view to) const;
  void release_all() const { file_.release(0, file_.size()); }
  std::uint32_t block_size() const { return layout_.block_size; }

 private:
  MappedFile file_;
  MemoLayout layout_;
};

}  // namespace tarsel::tables
