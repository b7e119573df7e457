#include "services/tables/dbf_memo.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace tarsel::tables {
namespace {

std::uint32_t get32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
         (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

constexpr char kMemoEnd = 0x1A;
constexpr unsigned char kPrefixMark[4] = {0xFF, 0xFF, 0x08, 0x00};

}  // namespace

std::uint32_t memo_block_number(std::string_view field) {
  std::uint32_t n = 0;
  for (char c : field) {
    if (c >= '0' && c <= '9') {
      if (n > 400000000u) return 0;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (c != ' ' && c != '\0') {
      return 0;
    }
  }
  return n;
}

Status MemoFile::open(const std::filesystem::path& path, bool length_prefixed, platform::LinkRule links) {
  length_prefixed_ = length_prefixed;
  block_size_ = kBlockSize;
  if (Status s = file_.open(path, links); !s.ok()) return s;
  const auto b = file_.bytes();
  if (length_prefixed_ && b.size() >= 22) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    const std::uint32_t size = u[20] | (u[21] << 8);
    if (size >= 32) block_size_ = size;
  }
  return Status::Ok();
}

namespace {

// The memo in `rest`, the bytes from its first block on. `to_end` tells
// that `rest` runs to the end of the file; when it does not and the memo
// may go on past it, nullopt asks for more bytes.
std::optional<std::string_view> memo_in(std::string_view rest, bool length_prefixed, bool to_end) {
  if (length_prefixed && rest.size() < 8 && !to_end) return std::nullopt;
  if (length_prefixed && rest.size() >= 8 && std::memcmp(rest.data(), kPrefixMark, 4) == 0) {
    const std::uint32_t length = get32(rest.data() + 4);
    const std::uint64_t n = length >= 8 ? length - 8 : 0;
    if (n <= rest.size() - 8) return rest.substr(8, static_cast<std::size_t>(n));
    if (!to_end) return std::nullopt;
    return rest.substr(8);
  }
  const auto end = rest.find(kMemoEnd);
  if (end != std::string_view::npos) return rest.substr(0, end);
  if (!to_end) return std::nullopt;
  return rest;
}

}  // namespace

std::string_view MemoFile::text(std::uint32_t block) const {
  if (block == 0) return {};
  const std::uint64_t at = static_cast<std::uint64_t>(block) * block_size_;
  const std::uint64_t size = file_.bytes().size();
  if (at >= size) return {};
  // Memos read one after the other (a pass over the table) come through the
  // map; one far from the memo read before (the record screen on a record
  // reached by a seek or in index order) is read from the file, so that it
  // costs no page fault of the map.
  const bool near = block >= last_block_ && (block - last_block_) * std::uint64_t{block_size_} <= kNearBytes;
  near_streak_ = near ? near_streak_ + 1 : 0;
  last_block_ = block;
  if (near && (last_in_map_ || near_streak_ >= kStreakForMap)) {
    last_in_map_ = true;
    const std::string_view t = text_in_map(block);
    file_.note_read(t.size());
    return t;
  }
  last_in_map_ = false;
  for (std::size_t i = 0; i < kRecentMemos; ++i)
    if (recent_block_[i] == block)
      return std::string_view(recent_[i]).substr(recent_from_[i], recent_length_[i]);
  const std::size_t slot = recent_next_;
  recent_next_ = (recent_next_ + 1) % kRecentMemos;
  recent_block_[slot] = 0;
  std::string& buffer = recent_[slot];
  for (std::uint64_t want = kFirstRead;; want *= 2) {
    const std::uint64_t n = std::min(want, size - at);
    buffer.resize(static_cast<std::size_t>(n));
    if (!file_.read_at(at, buffer).ok()) return text_in_map(block);
    if (const auto t = memo_in(buffer, length_prefixed_, at + n == size)) {
      recent_block_[slot] = block;
      recent_from_[slot] = static_cast<std::size_t>(t->data() - buffer.data());
      recent_length_[slot] = t->size();
      return *t;
    }
  }
}

void MemoFile::forget_recent() {
  recent_block_.fill(0);
  last_block_ = 0;
  last_in_map_ = true;
}

std::string_view MemoFile::text_in_map(std::uint32_t block) const {
  const auto b = file_.bytes();
  const std::uint64_t at = static_cast<std::uint64_t>(block) * block_size_;
  if (block == 0 || at >= b.size()) return {};
  return *memo_in(b.substr(static_cast<std::size_t>(at)), length_prefixed_, true);
}

void MemoFile::release(std::string_view text) const {
  const std::string_view all = file_.bytes();
  if (text.empty() || text.data() < all.data() || text.data() >= all.data() + all.size()) return;
  file_.release(static_cast<std::uint64_t>(text.data() - all.data()), text.size());
}

bool MemoFile::holds(std::uint32_t block) const {
  return block == 0 || static_cast<std::uint64_t>(block) * block_size_ < file_.bytes().size();
}

std::string MemoFile::header_block(std::uint32_t next_free) {
  std::string h(kBlockSize, '\0');
  h.replace(0, 4, le32(next_free));
  h[16] = 0x03;
  return h;
}

std::string MemoFile::encode(std::string_view text) {
  std::string out(text);
  out += kMemoEnd;
  out += kMemoEnd;
  out.resize((out.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  return out;
}

Status MemoFile::create(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string h = header_block(1);
  out.write(h.data(), static_cast<std::streamsize>(h.size()));
  out.close();
  if (!out) return Status::IoError("cannot create memo file " + path.string());
  return Status::Ok();
}

Status MemoFile::append(std::string_view text, std::uint32_t& block) {
  const auto b = file_.bytes();
  std::uint32_t next = b.size() >= 4 ? get32(b.data()) : 1;
  const std::uint64_t end_block = (b.size() + block_size_ - 1) / block_size_;
  // Never trust a next-free pointer that would overwrite existing memos.
  if (next < end_block || next == 0) next = static_cast<std::uint32_t>(end_block == 0 ? 1 : end_block);
  std::string bytes = encode(text);
  bytes.resize((bytes.size() + block_size_ - 1) / block_size_ * block_size_, '\0');
  const auto blocks = static_cast<std::uint32_t>(bytes.size() / block_size_);
  if (b.empty())
    if (Status s = file_.write_at(0, header_block(next)); !s.ok()) return s;
  if (Status s = file_.write_at(static_cast<std::uint64_t>(next) * block_size_, bytes); !s.ok()) return s;
  if (Status s = file_.write_at(0, le32(next + blocks)); !s.ok()) return s;
  block = next;
  forget_recent();
  return file_.remap();
}

}  // namespace tarsel::tables
