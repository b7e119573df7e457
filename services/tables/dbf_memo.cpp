#include "services/tables/dbf_memo.h"

#include <algorithm>

#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

constexpr char kMemoEnd = 0x1A;

}  // namespace

Status MemoFile::open(const std::filesystem::path& path, MemoForm form, platform::LinkRule links) {
  forget_recent();
  if (Status s = file_.open(path, links); !s.ok()) return s;
  layout_ = memo_layout(file_.bytes().substr(0, 512), form);
  return Status::Ok();
}

std::string_view MemoFile::text(std::uint32_t block) const {
  const MemoPlace place = memo_place(block, layout_, file_.size());
  if (block == 0 || place.problem != MemoProblem::kNone) return {};
  // Memos read one after the other (a pass over the table) come through the
  // map; one far from the memo read before (the record screen on a record
  // reached by a seek or in index order) is read from the file, so that it
  // costs no page fault of the map.
  const bool near =
      block >= last_block_ && (block - last_block_) * std::uint64_t{layout_.block_size} <= kNearBytes;
  near_streak_ = near ? near_streak_ + 1 : 0;
  last_block_ = block;
  if (near && (last_in_map_ || near_streak_ >= kStreakForMap)) {
    last_in_map_ = true;
    const std::string_view t = text_in_map(block);
    file_.note_read(t.size());
    return t;
  }
  last_in_map_ = false;
  for (const RecentMemo& m : recent_)
    if (m.block == block) return m.text;
  return read_far(block, place.offset);
}

std::string_view MemoFile::read_far(std::uint32_t block, std::uint64_t at) const {
  keep_recent(block, read_into(block, at, window_));
  if (window_.capacity() > kFirstRead * 32) std::string().swap(window_);
  return recent_.front().text;
}

std::string_view MemoFile::read_into(std::uint32_t block, std::uint64_t at, std::string& buffer, int own) const {
  const std::uint64_t size = file_.size();
  for (std::uint64_t want = kFirstRead;; want = std::min<std::uint64_t>(want * 2, kMemoWindow)) {
    const std::uint64_t n = std::min(want, size - at);
    buffer.resize(static_cast<std::size_t>(n));
    if (!file_.read_at(at, buffer, own).ok()) return text_in_map(block);
    const auto memo = memo_in(buffer, layout_.form, at + n == size);
    if (memo || n == size - at || n >= kMemoWindow) return memo ? memo->text : std::string_view();
  }
}

std::string_view MemoFile::text_by_read(std::uint32_t block, std::string& buffer, int own) const {
  const MemoPlace place = memo_place(block, layout_, file_.size());
  if (block == 0 || place.problem != MemoProblem::kNone) return {};
  return read_into(block, place.offset, buffer, own);
}

// read_into() decides a memo on the first of its growing reads that holds
// its end; the same bytes from a longer read decide it the same way.
std::optional<std::string_view> MemoFile::text_in(std::string_view rest, bool to_end) const {
  if (rest.size() > kMemoWindow) {
    rest = rest.substr(0, kMemoWindow);
    to_end = false;
  }
  const std::optional<MemoRead> memo = memo_in(rest, layout_.form, to_end);
  if (!memo) return std::nullopt;
  return memo->text;
}

// The newest memo stays whatever its size; older ones go, oldest first,
// while there are too many or their texts are too long together.
void MemoFile::keep_recent(std::uint32_t block, std::string_view text) const {
  recent_.push_front({block, std::string(text)});
  recent_bytes_ += text.size();
  while (recent_.size() > 1 && (recent_.size() > kRecentMemos || recent_bytes_ - text.size() > kRecentBytes)) {
    recent_bytes_ -= recent_.back().text.size();
    recent_.pop_back();
  }
}

void MemoFile::forget_recent() {
  recent_.clear();
  recent_bytes_ = 0;
  last_block_ = 0;
  last_in_map_ = true;
}

std::string_view MemoFile::text_in_map(std::uint32_t block) const { return read_in_map(block).text; }

std::optional<std::uint64_t> MemoFile::start_of(std::uint32_t block) const {
  const MemoPlace place = memo_place(block, layout_, file_.size());
  if (block == 0 || place.problem != MemoProblem::kNone) return std::nullopt;
  return place.offset;
}

void MemoFile::release(std::string_view text) const {
  const std::string_view all = file_.bytes();
  // A view into one of the recent buffers lies outside the map and is passed over.
  if (text.empty() || text.data() < all.data() || text.data() >= all.data() + all.size()) return;
  file_.release(static_cast<std::uint64_t>(text.data() - all.data()), text.size());
}

bool MemoFile::holds(std::uint32_t block) const {
  return memo_place(block, layout_, file_.size()).problem == MemoProblem::kNone;
}

std::string MemoFile::header_block(std::uint32_t next_free) {
  std::string h(kBlockSize, '\0');
  h.replace(0, 4, util::little_endian_bytes(next_free, 4));
  h[16] = 0x03;
  return h;
}

std::string MemoFile::encode(std::string_view text) {
  std::string out(text);
  out += kMemoEnd;
  out += kMemoEnd;
  // 5 bytes of text and two end marks fill one block of 512; 511 bytes of text make 513 and take
  // 1024.
  out.resize((out.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  return out;
}

Status MemoFile::append(std::string_view text, std::uint32_t& block) {
  const auto b = file_.bytes();
  std::uint32_t next = b.size() >= 4 ? util::get_le32(b.data()) : 1;
  const std::uint64_t end_block = (b.size() + layout_.block_size - 1) / layout_.block_size;
  // Never trust a next-free pointer that would overwrite existing memos.
  if (next < end_block || next == 0) next = static_cast<std::uint32_t>(end_block == 0 ? 1 : end_block);
  std::string bytes = encode(text);
  bytes.resize((bytes.size() + layout_.block_size - 1) / layout_.block_size * layout_.block_size, '\0');
  const auto blocks = static_cast<std::uint32_t>(bytes.size() / layout_.block_size);
  if (b.empty())
    if (Status s = file_.write_at(0, header_block(next)); !s.ok()) return s;
  if (Status s = file_.write_at(static_cast<std::uint64_t>(next) * layout_.block_size, bytes); !s.ok()) return s;
  if (Status s = file_.write_at(0, util::little_endian_bytes(next + blocks, 4)); !s.ok()) return s;
  block = next;
  forget_recent();
  return file_.remap();
}

}  // namespace tarsel::tables
