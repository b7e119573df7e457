#include "services/tables/dbf_memo.h"

#include <cstring>
#include <fstream>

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

Status MemoFile::open(const std::filesystem::path& path, bool length_prefixed) {
  length_prefixed_ = length_prefixed;
  block_size_ = kBlockSize;
  if (Status s = file_.open(path); !s.ok()) return s;
  const auto b = file_.bytes();
  if (length_prefixed_ && b.size() >= 22) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    const std::uint32_t size = u[20] | (u[21] << 8);
    if (size >= 32) block_size_ = size;
  }
  return Status::Ok();
}

std::string_view MemoFile::text(std::uint32_t block) const {
  const std::string_view t = text_at(block);
  file_.note_read(t.size());
  return t;
}

std::string_view MemoFile::text_at(std::uint32_t block) const {
  if (block == 0) return {};
  const auto b = file_.bytes();
  const std::uint64_t at = static_cast<std::uint64_t>(block) * block_size_;
  if (at >= b.size()) return {};
  if (length_prefixed_ && b.size() - at >= 8 && std::memcmp(b.data() + at, kPrefixMark, 4) == 0)
    return prefixed_text(at);
  const char* start = b.data() + at;
  const std::size_t left = static_cast<std::size_t>(b.size() - at);
  const void* end = std::memchr(start, kMemoEnd, left);
  return {start, end ? static_cast<std::size_t>(static_cast<const char*>(end) - start) : left};
}

bool MemoFile::holds(std::uint32_t block) const {
  return block == 0 || static_cast<std::uint64_t>(block) * block_size_ < file_.bytes().size();
}

std::string_view MemoFile::prefixed_text(std::uint64_t at) const {
  const auto b = file_.bytes();
  const std::uint32_t length = get32(b.data() + at + 4);
  const std::uint64_t text_at = at + 8;
  std::uint64_t n = length >= 8 ? length - 8 : 0;
  if (n > b.size() - text_at) n = b.size() - text_at;
  return {b.data() + text_at, static_cast<std::size_t>(n)};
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
  return file_.remap();
}

}  // namespace tarsel::tables
