/*
 * Builds, opens, searches and saves sorted index files. A build sorts keys and record numbers
 * directly into a memory image laid out like the file, while read() checks a file and keeps it
 * mapped; both end in take_image(), which sets the pointers that lookups use. Lookups on a mapped
 * index go through explicit file reads and fall back to the map if a read fails. Saving has two
 * stages: the content is written and synced under a temporary name, then commit() renames it into
 * place and clears up after dead processes.
 */
#include "services/index/index_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "platform/host_failure.h"
#include "platform/large_buffer.h"
#include "platform/replacement_file.h"
#include "services/index/index_sort.h"
#include "services/tables/read_only_map.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

void put(std::string& s, std::size_t at, std::uint64_t v, std::size_t bytes) { util::put_little_endian(&s[at], v, bytes); }

std::uint64_t get(std::string_view s, std::size_t at, std::size_t bytes) { return util::get_little_endian(s.data() + at, bytes); }

// Checked on the raw byte before take_image() casts it to KeyType.
bool valid_type(char t) { return t == 'C' || t == 'N' || t == 'D'; }

// The header of an index of `count` entries.
std::string header_of(KeyType type, std::size_t width, std::size_t expression_size, std::size_t count) {
  // Zero-filled first, so the bytes that no field covers (11, and 20 to 31) are the same in every
  // index written.
  std::string head(IndexFile::kHeaderSize, '\0');
  std::memcpy(head.data(), IndexFile::kSignature, 8);
  put(head, 8, IndexFile::kVersion, 2);
  head[10] = static_cast<char>(type);
  put(head, 12, width, 2);
  put(head, 14, expression_size, 2);
  put(head, 16, count, 4);
  return head;
}

}  // namespace

// `head` is separate from `image` so that opening a mapped file parses bytes already read and
// leaves the map untouched. The other pointers are only computed: with a 7-byte expression, width
// 8 and 100 entries, keys start at 39 and record numbers at 839. They point into memory that
// `holder` owns, so they stay valid when the IndexFile is moved.
void IndexFile::take_image(std::shared_ptr<const void> holder, std::string_view image, std::string_view head,
                           const ReadOnlyMap* map) {
  map_ = map;
  holder_ = std::move(holder);
  image_ = image;
  const std::size_t expr_len = get(head, 14, 2);
  type_ = static_cast<KeyType>(head[10]);
  width_ = get(head, 12, 2);
  count_ = get(head, 16, 4);
  expression_ = std::string(head.substr(kHeaderSize, expr_len));
  keys_ = image.data() + kHeaderSize + expr_len;
  recnos_ = keys_ + count_ * width_;
  positions_.clear();
}

IndexFile IndexFile::from_keys(std::string expression, KeyType type, std::size_t width, std::string_view keys,
                               std::size_t threads) {
  // A zero width gives an empty index instead of a division by zero.
  const std::size_t n = width ? keys.size() / width : 0;
  return sorted_into_image(std::move(expression), type, width, n, [&](const SortedKeys& out) {
    sort_keys(keys.data(), n, width, threads, out);
  });
}

IndexFile IndexFile::from_keys_of(std::string expression, KeyType type, std::size_t width, std::size_t n,
                                  const KeysOf& keys_of, std::size_t threads, SortMemory* memory) {
  return sorted_into_image(std::move(expression), type, width, n,
                           [&](const SortedKeys& out) { sort_keys_of(keys_of, n, width, threads, out, memory); });
}

IndexFile IndexFile::sorted_into_image(std::string expression, KeyType type, std::size_t width, std::size_t n,
                                       const std::function<void(const SortedKeys&)>& sort) {
  // The sort writes the keys and record numbers straight into the image.
  const std::string head = header_of(type, width, expression.size(), n);
  const std::size_t keys_at = head.size() + expression.size();
  // One allocation for the whole file image: header, expression, then n keys and n four-byte
  // record numbers. Its size is final, because the sort is handed raw pointers into it.
  auto image = std::make_shared<platform::LargeBuffer>(keys_at + n * (width + 4));
  std::memcpy(image->data(), head.data(), head.size());
  std::memcpy(image->data() + head.size(), expression.data(), expression.size());
  sort(SortedKeys{image->data() + keys_at, image->data() + keys_at + n * width});
  IndexFile ix;
  const std::string_view view(image->data(), image->size());
  ix.take_image(std::move(image), view, view, nullptr);
  return ix;
}

Status IndexFile::read(const std::filesystem::path& path, IndexFile& out, std::uint64_t table_records) {
  std::shared_ptr<const ReadOnlyMap> map;
  if (Status s = ReadOnlyMap::open(path, map); !s.ok()) return s;
  const Status corrupted = Status::Corruption("index file corrupted");
  // Read from the file, as the entries a seek looks at are: nothing here
  // touches the map.
  std::string head(kHeaderSize, '\0');
  // The order matters: a file shorter than the header fails in read_at(), and the fields are
  // looked at only once `head` has been filled.
  if (!map->read_at(0, head.data(), head.size()) || std::memcmp(head.data(), kSignature, 8) != 0 ||
      get(head, 8, 2) != kVersion || !valid_type(head[10]))
    return corrupted;
  const std::uint64_t width = get(head, 12, 2);
  const std::uint64_t expr_len = get(head, 14, 2);
  const std::uint64_t count = get(head, 16, 4);
  const std::size_t size = map->bytes().size();
  // The size must match exactly, so neither a truncated file nor one with extra bytes passes.
  // Width has 16 bits and count 32, so the product cannot overflow 64 bits.
  if (width == 0 || count > table_records || size != kHeaderSize + expr_len + count * (width + 4))
    return corrupted;
  head.resize(kHeaderSize + expr_len);
  if (!map->read_at(kHeaderSize, head.data() + kHeaderSize, expr_len)) return corrupted;
  IndexFile ix;
  const std::string_view image = map->bytes();
  // Taken before the map is moved into `ix`, whose holder then keeps it alive for the reads below.
  const ReadOnlyMap* file = map.get();
  ix.take_image(std::move(map), image, head, file);
  // A build indexes records 1..N, so a number outside that range marks a
  // damaged file; the first entries are checked here, the rest where used.
  std::string first(std::min<std::size_t>(ix.count_, kCheckedAtOpen) * 4, '\0');
  if (!file->read_at(static_cast<std::size_t>(ix.recnos_ - image.data()), first.data(), first.size()))
    return corrupted;
  for (std::size_t at = 0; at < first.size(); at += 4) {
    const std::uint32_t r = util::get_le32(first.data() + at);
    if (r == 0 || r > ix.count_) return corrupted;
  }
  // Assigned only after every check, so a failed read leaves the caller's index as it was.
  out = std::move(ix);
  return Status::Ok();
}

// Falls back to recno() for an index built in memory or when the file read fails; either way the
// number passes checked() and may throw IndexCorrupted.
std::uint32_t IndexFile::recno_by_read(std::size_t i) const {
  char bytes[4];
  if (!map_ || !map_->read_at(static_cast<std::size_t>(recnos_ + i * 4 - image_.data()), bytes, sizeof bytes))
    return recno(i);
  return checked(util::get_le32(bytes));
}

namespace {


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
    // Seven is the dot plus six random characters: "4321.a1B2c3" is cut to "4321". Any other
    // suffix keeps its dot and is rejected by the digit test below.
    if (const auto dot = digits.find('.'); dot != std::string::npos && digits.size() - dot == 7)
      digits.resize(dot);
    // At most ten digits, so stoll() cannot go out of range.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const long long pid = std::stoll(digits);
    // kill() gives zero and negative numbers a meaning as process groups, and a number beyond
    // pid_t would name a different process after the cast.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
    // Signal 0 delivers nothing and only asks whether the process exists. A refusal for lack of
    // permission means that it does, so only ESRCH leads to removal.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace

// Has to agree with what remove_leftover_temps() parses: for "cat.idx" in process 4321 it gives
// "cat.idx.tmp4321.", to which the random characters are added.
std::string IndexFile::temporary_prefix(const std::filesystem::path& path) {
  return path.filename().string() + std::string(kTempMarker) + std::to_string(getpid()) + ".";
}

Status IndexFile::write(const std::filesystem::path& path, platform::FileFaults* faults) const {
  return write_ahead(path, faults).commit();
}

WrittenIndex IndexFile::write_ahead(const std::filesystem::path& path, platform::FileFaults* faults) const {
  return write_uncommitted(path, faults, expression_, type_, width_, count_, [&](platform::ReplacementFile& file) {
    const int err = file.write(std::string_view(keys_, count_ * width_));
    return err ? err : file.write(std::string_view(recnos_, count_ * 4));
  });
}

Status IndexFile::write_streamed(const std::filesystem::path& path, platform::FileFaults* faults,
                                 const std::string& expression, KeyType type, std::size_t width, std::size_t count,
                                 const std::function<int(platform::ReplacementFile& file)>& body) {
  return write_uncommitted(path, faults, expression, type, width, count, body).commit();
}

WrittenIndex IndexFile::write_uncommitted(const std::filesystem::path& path, platform::FileFaults* faults,
                                          const std::string& expression, KeyType type, std::size_t width,
                                          std::size_t count,
                                          const std::function<int(platform::ReplacementFile& file)>& body) {
  const std::string name = path.filename().string();
  auto file = std::make_unique<platform::ReplacementFile>();
  // Each failure returns a WrittenIndex without a file, so its commit() only repeats the status.
  if (const auto failure = file->create(path, faults, 0644, temporary_prefix(path)))
    return WrittenIndex(path, platform::replacement_failure(name, path, failure), nullptr);
  // Header, key expression, keys, record numbers.
  int err = file->write(header_of(type, width, expression.size(), count));
  if (!err) err = file->write(expression);
  // Runs only when header and expression are written, so `body` starts at the first key; the first
  // error stops the rest.
  if (!err) err = body(*file);
  if (err) return WrittenIndex(path, platform::write_failure(name, path, err), nullptr);
  // Synced here, where the writing may run beside other work, the commit
  // has nothing left to wait for.
  if (::fsync(file->descriptor()) != 0)
    return WrittenIndex(path,
                        platform::replacement_failure(name, path, {errno, platform::ReplacementFile::Step::kSync}),
                        nullptr);
  return WrittenIndex(path, Status::Ok(), std::move(file));
}

Status WrittenIndex::commit() {
  // A repeated call ends here: after a success there is no file left and the status is Ok, after a
  // failure the stored status comes back.
  if (!status_.ok() || !file_) return status_;
  // The new file reaches the disk before it takes the old one's name, so a
  // crash leaves the old index or the whole new one.
  const auto failure = file_->commit();
  file_.reset();
  if (failure) return status_ = platform::replacement_failure(path_.filename().string(), path_, failure);
  // Only after a successful rename. Errors in this cleanup are dropped, as the index is already in
  // place.
  remove_leftover_temps(path_);
  return Status::Ok();
}

// The view returned points either into `buffer`, and so lasts until the next call that uses the
// same buffer, or into the image, and lasts as long as that is held.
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

// Binary search in which the answer stays within lo..hi. For keys AB, AC, AC, AD and prefix "AC"
// it gives 1, or 3 with `past_equal`. A prefix longer than the key is cut to the key width; an
// empty one equals every key, giving 0 or size().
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
  // These positions count from `lo`. An empty range skips the loop and returns `lo` itself.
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
  // The range test comes first, so size(), as the bound searches return it for no match, gives
  // false without a read.
  return i < size() && std::memcmp(keys_at(i, 1, buffer).data(), prefix.data(), len) == 0;
}

std::size_t IndexFile::position_of(std::uint32_t recno) const {
  if (positions_.empty() && count_ > 0) {
    // One slot more than the entries because record numbers start at 1; 0 marks a record without
    // an entry, hence position + 1. recno() throws on a number outside the range before it can be
    // used as a subscript, and as the vector is local until complete, a throw leaves the cache
    // empty.
    std::vector<std::uint32_t> positions(count_ + 1, 0);
    for (std::size_t i = 0; i < count_; ++i) positions[this->recno(i)] = static_cast<std::uint32_t>(i + 1);
    positions_ = std::move(positions);
  }
  // Record 0, a record added after the build and any lookup in an empty index all end here.
  if (recno >= positions_.size() || positions_[recno] == 0) return size();
  return positions_[recno] - 1;
}

}  // namespace tarsel::tables
