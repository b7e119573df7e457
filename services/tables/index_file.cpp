#include "services/tables/index_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tarsel::tables {
namespace {

// A key's first sixteen bytes as two big-endian numbers, so that most
// comparisons while sorting need no look at the key itself.
constexpr std::size_t kPrefixBytes = 16;
struct SortEntry {
  std::uint64_t high, low;
  std::uint32_t recno;
};

std::uint64_t bytes_of(const char* key, std::size_t from, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    v = (v << 8) | (i < width ? static_cast<unsigned char>(key[i]) : 0u);
  return v;
}

void put(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t get(std::string_view s, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

bool valid_type(char t) { return t == 'C' || t == 'N' || t == 'D'; }

}  // namespace

IndexFile IndexFile::from_keys(std::string expression, KeyType type, std::size_t width, std::string keys) {
  IndexFile ix;
  ix.expression_ = std::move(expression);
  ix.type_ = type;
  ix.width_ = width;
  const std::size_t n = width ? keys.size() / width : 0;
  std::vector<SortEntry> entries(n);
  for (std::size_t i = 0; i < n; ++i)
    entries[i] = {bytes_of(keys.data() + i * width, 0, width), bytes_of(keys.data() + i * width, 8, width),
                  static_cast<std::uint32_t>(i + 1)};
  const char* base = keys.data();
  std::sort(entries.begin(), entries.end(), [base, width](const SortEntry& a, const SortEntry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (width > kPrefixBytes) {
      const std::size_t rest = width - kPrefixBytes;
      const int c = std::memcmp(base + (a.recno - 1) * width + kPrefixBytes,
                                base + (b.recno - 1) * width + kPrefixBytes, rest);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  });
  ix.keys_.resize(n * width);
  ix.recnos_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(&ix.keys_[i * width], base + (entries[i].recno - 1) * width, width);
    ix.recnos_[i] = entries[i].recno;
  }
  return ix;
}

Status IndexFile::read(const std::filesystem::path& path, IndexFile& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Status::NotFound("cannot open " + path.string());
  const auto file_size = static_cast<std::uint64_t>(in.tellg());
  if (file_size < kHeaderSize) return Status::Corruption("index file corrupted");
  std::string head(kHeaderSize, '\0');
  in.seekg(0);
  in.read(head.data(), kHeaderSize);
  if (!in || std::memcmp(head.data(), kSignature, 8) != 0 || get(head, 8, 2) != kVersion ||
      !valid_type(head[10]))
    return Status::Corruption("index file corrupted");
  IndexFile ix;
  ix.type_ = static_cast<KeyType>(head[10]);
  ix.width_ = get(head, 12, 2);
  const std::uint64_t expr_len = get(head, 14, 2);
  const std::uint64_t count = get(head, 16, 4);
  if (ix.width_ == 0 || file_size != kHeaderSize + expr_len + count * (ix.width_ + 4))
    return Status::Corruption("index file corrupted");
  ix.expression_.resize(expr_len);
  ix.keys_.resize(count * ix.width_);
  ix.recnos_.resize(count);
  in.read(ix.expression_.data(), static_cast<std::streamsize>(expr_len));
  in.read(ix.keys_.data(), static_cast<std::streamsize>(ix.keys_.size()));
  std::string recnos(count * 4, '\0');
  in.read(recnos.data(), static_cast<std::streamsize>(recnos.size()));
  if (!in) return Status::Corruption("index file corrupted");
  for (std::size_t i = 0; i < count; ++i) {
    ix.recnos_[i] = static_cast<std::uint32_t>(get(recnos, i * 4, 4));
    // A build indexes records 1..N, so a number outside that range marks a
    // damaged file (and would size the position table by its value).
    if (ix.recnos_[i] == 0 || ix.recnos_[i] > count) return Status::Corruption("index file corrupted");
  }
  out = std::move(ix);
  return Status::Ok();
}

Status IndexFile::write(const std::filesystem::path& path, platform::FileFaults* faults) const {
  std::string head(kHeaderSize, '\0');
  std::memcpy(head.data(), kSignature, 8);
  put(head, 8, kVersion, 2);
  head[10] = static_cast<char>(type_);
  put(head, 12, width_, 2);
  put(head, 14, expression_.size(), 2);
  put(head, 16, recnos_.size(), 4);
  std::string recnos(recnos_.size() * 4, '\0');
  for (std::size_t i = 0; i < recnos_.size(); ++i) put(recnos, i * 4, recnos_[i], 4);

  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    auto put_part = [&](const std::string& part) {
      if (faults && faults->before_write(path) != 0) out.setstate(std::ios::badbit);
      if (out) out.write(part.data(), static_cast<std::streamsize>(part.size()));
    };
    put_part(head);
    put_part(expression_);
    put_part(keys_);
    put_part(recnos);
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return Status::DiskFull("cannot write index " + path.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return Status::IoError("cannot replace " + path.string(), 5);
  }
  return Status::Ok();
}

std::size_t IndexFile::lower_bound(std::string_view prefix) const {
  const std::size_t len = std::min(prefix.size(), width_);
  std::size_t lo = 0, hi = size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (std::memcmp(keys_.data() + mid * width_, prefix.data(), len) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool IndexFile::key_starts_with(std::size_t i, std::string_view prefix) const {
  const std::size_t len = std::min(prefix.size(), width_);
  return i < size() && std::memcmp(keys_.data() + i * width_, prefix.data(), len) == 0;
}

std::size_t IndexFile::position_of(std::uint32_t recno) const {
  if (positions_.empty() && !recnos_.empty()) {
    const std::uint32_t top = *std::max_element(recnos_.begin(), recnos_.end());
    positions_.assign(static_cast<std::size_t>(top) + 1, 0);
    for (std::size_t i = 0; i < recnos_.size(); ++i)
      positions_[recnos_[i]] = static_cast<std::uint32_t>(i + 1);
  }
  if (recno >= positions_.size() || positions_[recno] == 0) return size();
  return positions_[recno] - 1;
}

}  // namespace tarsel::tables
