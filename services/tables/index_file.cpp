#include "services/tables/index_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "platform/fresh_file.h"
#include "platform/host_failure.h"
#include "platform/large_buffer.h"
#include "services/tables/parallel_sort.h"
#include "services/tables/read_only_map.h"

namespace tarsel::tables {
namespace {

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

// The header of an index of `count` entries.
std::string header_of(KeyType type, std::size_t width, std::size_t expression_size, std::size_t count) {
  std::string head(IndexFile::kHeaderSize, '\0');
  std::memcpy(head.data(), IndexFile::kSignature, 8);
  put(head, 8, IndexFile::kVersion, 2);
  head[10] = static_cast<char>(type);
  put(head, 12, width, 2);
  put(head, 14, expression_size, 2);
  put(head, 16, count, 4);
  return head;
}

// Where a sort puts its result: the keys in order and, entry by entry,
// their record numbers (four bytes each, little-endian).
struct SortedOut {
  char* keys;
  char* recnos;
};

void put_recno(char* at, std::uint32_t recno) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((recno >> (8 * i)) & 0xFF);
}

// Keys of up to 8 * Words bytes sort as Words big-endian numbers held in
// the entries themselves: no comparison and no copy looks at the keys
// block again, which the entries reach only out of order.
template <std::size_t Words>
struct WholeKeyEntry {
  std::uint64_t word[Words];
  std::uint32_t recno;
  bool operator<(const WholeKeyEntry& o) const {
    for (std::size_t w = 0; w < Words; ++w)
      if (word[w] != o.word[w]) return word[w] < o.word[w];
    return recno < o.recno;
  }
};

std::uint64_t big_endian_at(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

void put_big_endian(char* p, std::uint64_t v) {
  if (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Keys of one word: a least-significant-digit radix sort of entries[0, n)
// on sixteen bits at a time, through `other` (as long). It is stable, so
// equal keys keep the record order in which the entries were made; a digit
// that is the same in every key is passed over.
void radix_sort(WholeKeyEntry<1>* entries, WholeKeyEntry<1>* other, std::size_t n) {
  constexpr std::size_t kDigits = 1 << 16;
  std::vector<std::uint32_t> starts(kDigits + 1);
  WholeKeyEntry<1>* from = entries;
  WholeKeyEntry<1>* to = other;
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(starts.begin(), starts.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++starts[((from[i].word[0] >> shift) & 0xFFFF) + 1];
    if (std::find(starts.begin(), starts.end(), n) != starts.end()) continue;
    for (std::size_t d = 0; d < kDigits; ++d) starts[d + 1] += starts[d];
    for (std::size_t i = 0; i < n; ++i) to[starts[(from[i].word[0] >> shift) & 0xFFFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries) std::copy(from, from + n, entries);
}

// One-word keys merge by the key alone: the radix sort keeps equal keys in
// record order, and so do the merges.
struct FirstWordLess {
  bool operator()(const WholeKeyEntry<1>& a, const WholeKeyEntry<1>& b) const { return a.word[0] < b.word[0]; }
};

// Longer keys: the entries are first put into groups by the key's first
// two bytes (a counting sort, which keeps record order), then each group
// that is not in order already is sorted.
constexpr std::size_t kGroups = 1 << 16;

// The entries of keys from..to-1 in order at `entries`, through `other`.
template <std::size_t Words>
void sort_whole_key_part(const char* keys, std::size_t width, std::size_t from, std::size_t to,
                         WholeKeyEntry<Words>* entries, WholeKeyEntry<Words>* other) {
  using Entry = WholeKeyEntry<Words>;
  char padded[8 * Words] = {};  // the bytes past the width stay zero
  const auto fill = [&](Entry& e, std::size_t i) {
    std::memcpy(padded, keys + i * width, width);
    for (std::size_t w = 0; w < Words; ++w) e.word[w] = big_endian_at(padded + 8 * w);
    e.recno = static_cast<std::uint32_t>(i + 1);
  };
  const std::size_t n = to - from;
  if constexpr (Words == 1) {
    for (std::size_t i = from; i < to; ++i) fill(entries[i - from], i);
    radix_sort(entries, other, n);
  } else {
    const auto group_of = [&](std::size_t i) {
      const auto* k = reinterpret_cast<const unsigned char*>(keys + i * width);
      return static_cast<std::size_t>(k[0]) << 8 | k[1];
    };
    std::vector<std::uint32_t> starts(kGroups + 1, 0);
    for (std::size_t i = from; i < to; ++i) ++starts[group_of(i) + 1];
    for (std::size_t g = 0; g < kGroups; ++g) starts[g + 1] += starts[g];
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = from; i < to; ++i) fill(entries[next[group_of(i)]++], i);
    for (std::size_t g = 0; g < kGroups; ++g) {
      Entry* const first = entries + starts[g];
      Entry* const last = entries + starts[g + 1];
      if (!std::is_sorted(first, last)) std::sort(first, last);
    }
  }
}

template <std::size_t Words>
void sort_whole_keys(const char* keys, std::size_t n, std::size_t width, std::size_t threads,
                     const SortedOut& out) {
  using Entry = WholeKeyEntry<Words>;
  const auto sort_part = [&](std::size_t from, std::size_t to, Entry* entries, Entry* other) {
    sort_whole_key_part<Words>(keys, width, from, to, entries, other);
  };
  const auto sorted = [&] {
    if constexpr (Words == 1)
      return parallel_sort<Entry>(n, threads, FirstWordLess{}, sort_part);
    else
      return parallel_sort<Entry>(n, threads, std::less<Entry>{}, sort_part);
  };
  const EntryBuffer<Entry> entries = sorted();
  in_parallel_parts(n, threads, [&](std::size_t, std::size_t from, std::size_t to) {
    char padded[8 * Words];
    for (std::size_t i = from; i < to; ++i) {
      for (std::size_t w = 0; w < Words; ++w) put_big_endian(padded + 8 * w, entries[i].word[w]);
      std::memcpy(out.keys + i * width, padded, width);
      put_recno(out.recnos + i * 4, entries[i].recno);
    }
  });
}

// Keys past 32 bytes: their first sixteen bytes as two big-endian numbers, so that
// most comparisons need no look at the key itself.
constexpr std::size_t kPrefixBytes = 16;
struct PrefixEntry {
  std::uint64_t high, low;
  std::uint32_t recno;
};

void sort_by_prefix(const char* base, std::size_t n, std::size_t width, std::size_t threads,
                    const SortedOut& out) {
  const auto less = [base, width](const PrefixEntry& a, const PrefixEntry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const int c = std::memcmp(base + (a.recno - 1) * width + kPrefixBytes,
                              base + (b.recno - 1) * width + kPrefixBytes, width - kPrefixBytes);
    if (c != 0) return c < 0;
    return a.recno < b.recno;
  };
  const EntryBuffer<PrefixEntry> entries = parallel_sort<PrefixEntry>(
      n, threads, less, [&](std::size_t from, std::size_t to, PrefixEntry* part, PrefixEntry*) {
        for (std::size_t i = from; i < to; ++i)
          part[i - from] = {bytes_of(base + i * width, 0, width), bytes_of(base + i * width, 8, width),
                            static_cast<std::uint32_t>(i + 1)};
        std::sort(part, part + (to - from), less);
      });
  in_parallel_parts(n, threads, [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      std::memcpy(out.keys + i * width, base + (entries[i].recno - 1) * width, width);
      put_recno(out.recnos + i * 4, entries[i].recno);
    }
  });
}

}  // namespace

void IndexFile::take_image(std::shared_ptr<const void> holder, std::string_view image,
                           const ReadOnlyMap* map) {
  map_ = map;
  holder_ = std::move(holder);
  image_ = image;
  const std::size_t expr_len = get(image, 14, 2);
  type_ = static_cast<KeyType>(image[10]);
  width_ = get(image, 12, 2);
  count_ = get(image, 16, 4);
  expression_ = std::string(image.substr(kHeaderSize, expr_len));
  keys_ = image.data() + kHeaderSize + expr_len;
  recnos_ = keys_ + count_ * width_;
  positions_.clear();
}

IndexFile IndexFile::from_keys(std::string expression, KeyType type, std::size_t width, std::string keys,
                               std::size_t threads) {
  const std::size_t n = width ? keys.size() / width : 0;
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(n, 1));
  // The sort writes the keys and record numbers straight into the image.
  const std::string head = header_of(type, width, expression.size(), n);
  const std::size_t keys_at = head.size() + expression.size();
  auto image = std::make_shared<platform::LargeBuffer>(keys_at + n * (width + 4));
  std::memcpy(image->data(), head.data(), head.size());
  std::memcpy(image->data() + head.size(), expression.data(), expression.size());
  const SortedOut out{image->data() + keys_at, image->data() + keys_at + n * width};
  switch ((width + 7) / 8) {
    case 1:
      sort_whole_keys<1>(keys.data(), n, width, threads, out);
      break;
    case 2:
      sort_whole_keys<2>(keys.data(), n, width, threads, out);
      break;
    case 3:
      sort_whole_keys<3>(keys.data(), n, width, threads, out);
      break;
    case 4:
      sort_whole_keys<4>(keys.data(), n, width, threads, out);
      break;
    default:
      sort_by_prefix(keys.data(), n, width, threads, out);
  }
  IndexFile ix;
  const std::string_view view(image->data(), image->size());
  ix.take_image(std::move(image), view, nullptr);
  return ix;
}

Status IndexFile::read(const std::filesystem::path& path, IndexFile& out) {
  std::shared_ptr<const ReadOnlyMap> map;
  if (Status s = ReadOnlyMap::open(path, map); !s.ok()) return s;
  const std::string_view head = map->bytes();
  if (head.size() < kHeaderSize || std::memcmp(head.data(), kSignature, 8) != 0 ||
      get(head, 8, 2) != kVersion || !valid_type(head[10]))
    return Status::Corruption("index file corrupted");
  const std::uint64_t width = get(head, 12, 2);
  const std::uint64_t expr_len = get(head, 14, 2);
  const std::uint64_t count = get(head, 16, 4);
  if (width == 0 || head.size() != kHeaderSize + expr_len + count * (width + 4))
    return Status::Corruption("index file corrupted");
  IndexFile ix;
  const std::string_view image = map->bytes();
  const ReadOnlyMap* file = map.get();
  ix.take_image(std::move(map), image, file);
  // A build indexes records 1..N, so a number outside that range marks a
  // damaged file; the first entries are checked here, the rest where used.
  for (std::size_t i = 0; i < std::min<std::size_t>(ix.count_, kCheckedAtOpen); ++i) {
    const std::uint32_t r = ix.stored_recno(i);
    if (r == 0 || r > ix.count_) return Status::Corruption("index file corrupted");
  }
  out = std::move(ix);
  return Status::Ok();
}

namespace {

// Writes all of `bytes`; 0, or the errno value of the failed write.
int write_fully(int fd, const char* from, const char* to) {
  while (from < to) {
    const ssize_t n = ::write(fd, from, static_cast<std::size_t>(to - from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    from += n;
  }
  return 0;
}

// An index is written as "<index>.tmp<pid>.XXXXXX" (six random
// characters), created exclusively so that nothing planted under such a
// name is written through, and then renamed.
constexpr std::string_view kTempMarker = ".tmp";

// A process killed while it wrote an index leaves "<index>.tmp<pid>.XXXXXX"
// (or, from earlier versions, "<index>.tmp<pid>") beside
// it. Such a file is removed once its process is gone; one of a process that
// still runs (another copy writing the same index) is left to it.
void remove_leftover_temps(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kTempMarker);
  std::error_code ec;
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::string digits = name.substr(prefix.size());
    if (const auto dot = digits.find('.'); dot != std::string::npos && digits.size() - dot == 7)
      digits.resize(dot);
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const long long pid = std::stoll(digits);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace

Status IndexFile::write(const std::filesystem::path& path, platform::FileFaults* faults) const {
  const std::string name = path.filename().string();
  const std::string prefix = name + std::string(kTempMarker) + std::to_string(getpid()) + ".";
  std::string temp;
  const int fd = platform::create_temporary_beside(path, prefix, temp, 0644);
  if (fd < 0) return platform::open_failure("create", name, path, errno);
  int err = 0;
  auto put_part = [&](const char* from, const char* to) {
    if (!err && faults) err = faults->before_write(path);
    if (!err) err = write_fully(fd, from, to);
  };
  // Header, key expression, keys, record numbers.
  put_part(image_.data(), image_.data() + kHeaderSize);
  put_part(image_.data() + kHeaderSize, keys_);
  put_part(keys_, recnos_);
  put_part(recnos_, image_.data() + image_.size());
  // The new file reaches the disk before it takes the old one's name, so a
  // crash leaves the old index or the whole new one.
  if (!err && ::fsync(fd) != 0) err = errno;
  ::close(fd);
  std::error_code ec;
  if (err) {
    std::filesystem::remove(temp, ec);
    return platform::write_failure(name, path, err);
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    const int rename_error = ec.value();
    std::filesystem::remove(temp, ec);
    return platform::open_failure("replace", name, path, rename_error);
  }
  remove_leftover_temps(path);
  return Status::Ok();
}

std::string_view IndexFile::keys_at(std::size_t from, std::size_t count, std::string& buffer) const {
  const std::string_view mapped(keys_ + from * width_, count * width_);
  if (!map_) return mapped;
  buffer.resize(mapped.size());
  if (!map_->read_at(static_cast<std::size_t>(mapped.data() - image_.data()), buffer.data(), buffer.size()))
    return mapped;
  return buffer;
}

std::size_t IndexFile::lower_bound(std::string_view prefix) const { return first_position(prefix, false); }

std::size_t IndexFile::upper_bound(std::string_view prefix) const { return first_position(prefix, true); }

std::size_t IndexFile::first_position(std::string_view prefix, bool past_equal) const {
  const std::size_t len = std::min(prefix.size(), width_);
  // True while the key at `key` comes before the position sought.
  const auto before = [&](const char* key) {
    const int order = std::memcmp(key, prefix.data(), len);
    return past_equal ? order <= 0 : order < 0;
  };
  std::size_t lo = 0, hi = size();
  std::string buffer;
  // Keys far apart one at a time, then the last stretch of keys at once.
  while (hi - lo > 1 && (hi - lo) * width_ > kSearchStretch) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(keys_at(mid, 1, buffer).data()))
      lo = mid + 1;
    else
      hi = mid;
  }
  const std::string_view stretch = keys_at(lo, hi - lo, buffer);
  std::size_t from = 0, to = hi - lo;
  while (from < to) {
    const std::size_t mid = from + (to - from) / 2;
    if (before(stretch.data() + mid * width_))
      from = mid + 1;
    else
      to = mid;
  }
  return lo + from;
}

bool IndexFile::key_starts_with(std::size_t i, std::string_view prefix) const {
  const std::size_t len = std::min(prefix.size(), width_);
  std::string buffer;
  return i < size() && std::memcmp(keys_at(i, 1, buffer).data(), prefix.data(), len) == 0;
}

std::size_t IndexFile::position_of(std::uint32_t recno) const {
  if (positions_.empty() && count_ > 0) {
    std::vector<std::uint32_t> positions(count_ + 1, 0);
    for (std::size_t i = 0; i < count_; ++i) positions[this->recno(i)] = static_cast<std::uint32_t>(i + 1);
    positions_ = std::move(positions);
  }
  if (recno >= positions_.size() || positions_[recno] == 0) return size();
  return positions_[recno] - 1;
}

}  // namespace tarsel::tables
