/*
 * Opens the mapped memo file, takes its block layout once from the header, and turns views of memo
 * texts back into file offsets to release.
 */
#include "services/tables/memo_reader.h"

namespace tarsel::tables {

Status MemoReader::open(const std::filesystem::path& path, MemoForm form) {
  if (Status s = file_.open(path); !s.ok()) return s;
  layout_ = memo_layout(file_.bytes().substr(0, 512), form);
  return Status::Ok();
}

void MemoReader::release(std::string_view from, std::string_view to) const {
  const char* base = file_.bytes().data();
  // Views before the map or in falling order are ignored, as the differences below would wrap to
  // huge numbers.
  if (!base || from.data() < base || to.data() < from.data()) return;
  file_.release(static_cast<std::uint64_t>(from.data() - base),
                static_cast<std::uint64_t>(to.data() + to.size() - from.data()));
}

}  // namespace tarsel::tables
