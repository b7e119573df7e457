#include "services/index/index_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/fresh_file.h"
#include "platform/host_failure.h"
#include "platform/large_buffer.h"
#include "platform/replacement_file.h"
#include "services/index/index_budget.h"
#include "services/index/index_file.h"
#include "services/index/index_sort.h"
#include "services/index/parallel_sort.h"
#include "util/little_endian.h"
#include "util/write_all.h"

namespace tarsel::tables {
namespace {

// Entries read from a run, and written to the index, at a time at most.
constexpr std::size_t kMaxBlockEntries = std::size_t{1} << 16;

// The run file: created beside the index and unlinked at once, so that it
// lives only as long as its descriptor.
class RunFile {
 public:
  explicit RunFile(const std::filesystem::path& index) {
    std::string temp;
    fd_ = platform::create_temporary_beside(index, IndexFile::temporary_prefix(index), temp, 0600);
    if (fd_ >= 0) ::unlink(temp.c_str());
  }
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;
  ~RunFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Where run r lies in the run file: its keys, then its record numbers.
struct Run {
  std::uint64_t keys_at = 0;
  std::uint64_t recnos_at = 0;
  std::size_t entries = 0;
};

std::vector<Run> runs_of(const RunsBuild& build, std::size_t per_run) {
  std::vector<Run> runs;
  for (std::size_t from = 0; from < build.records; from += per_run) {
    const std::size_t n = std::min(per_run, build.records - from);
    const std::uint64_t at = static_cast<std::uint64_t>(from) * (build.width + 4);
    runs.push_back(Run{at, at + n * build.width, n});
  }
  return runs;
}

// Makes, sorts and writes every run; 0 or the errno value of a failure.
int write_runs(const RunsBuild& build, const std::vector<Run>& runs, std::size_t per_run, int fd,
               const std::filesystem::path& index, platform::FileFaults* faults) {
  const std::size_t w = build.width;
  platform::LargeBuffer keys(per_run * w);
  platform::LargeBuffer sorted(per_run * (w + 4));
  SortMemory memory;  // the sort's buffers, made once for all the runs
  std::size_t from = 0;
  for (const Run& run : runs) {
    build.keys_of(from, from + run.entries, keys.data());
    char* recnos = sorted.data() + run.entries * w;
    sort_keys(keys.data(), run.entries, w, build.threads, SortedKeys{sorted.data(), recnos}, &memory);
    // The sort numbers the run's records from 1.
    for (std::size_t i = 0; i < run.entries; ++i)
      util::put_le32(recnos + 4 * i, util::get_le32(recnos + 4 * i) + static_cast<std::uint32_t>(from));
    int err = faults ? faults->before_write(index) : 0;
    if (!err) err = util::write_all_at(fd, std::string_view(sorted.data(), run.entries * (w + 4)),
                                       static_cast<off_t>(run.keys_at));
    if (err) return err;
    from += run.entries;
  }
  return 0;
}

// 0 when `bytes` were read whole at `offset`, else the errno value.
int read_all_at(int fd, char* out, std::size_t bytes, std::uint64_t offset) {
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, out, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    out += n;
    bytes -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

// The entries of one run, read a block at a time.
class RunReader {
 public:
  RunReader(const Run& run, std::size_t width, std::size_t block)
      : run_(run), width_(width), keys_(block * width, '\0'), recnos_(block * 4, '\0') {}
  bool done() const { return at_ == have_ && next_ == run_.entries; }
  const char* key() const { return keys_.data() + at_ * width_; }
  const char* recno() const { return recnos_.data() + at_ * 4; }
  // Steps to the next entry, reading the next block when needed; 0 or the
  // errno value of a failed read.
  int advance(int fd) {
    if (at_ + 1 < have_) {
      ++at_;
      return 0;
    }
    at_ = have_ = 0;
    const std::size_t n = std::min(keys_.size() / width_, run_.entries - next_);
    if (n == 0) return 0;
    int err = read_all_at(fd, keys_.data(), n * width_, run_.keys_at + next_ * width_);
    if (!err) err = read_all_at(fd, recnos_.data(), n * 4, run_.recnos_at + next_ * 4);
    next_ += n;
    have_ = n;
    return err;
  }

 private:
  Run run_;
  std::size_t width_;
  std::string keys_;
  std::string recnos_;
  std::size_t at_ = 0;
  std::size_t have_ = 0;
  std::size_t next_ = 0;  // entries of the run read so far
};

// The merged entries written to the index: the keys in order to the index
// file, the record numbers to a file of their own (unlinked, as the run
// file is), copied in after the last key. Each block of them is a write
// of each that asks the index's faults.
class MergedOutput {
 public:
  MergedOutput(platform::ReplacementFile& index, const RunFile& recnos, platform::FileFaults* faults,
               std::size_t width, std::size_t block)
      : index_(index), recnos_file_(recnos), faults_(faults), width_(width), block_(block) {
    keys_.reserve(block * width);
    recnos_.reserve(block * 4);
  }
  int add(const char* key, const char* recno) {
    keys_.append(key, width_);
    recnos_.append(recno, 4);
    return keys_.size() == block_ * width_ ? flush() : 0;
  }
  // Writes the last block and copies the record numbers in after the keys.
  int finish() {
    if (const int err = flush()) return err;
    return index_.copy_from(recnos_file_.fd(), recnos_written_);
  }

 private:
  int flush() {
    if (keys_.empty()) return 0;
    int err = index_.write(keys_);
    if (!err && faults_) err = faults_->before_write(index_.target());
    if (!err) err = util::write_all(recnos_file_.fd(), recnos_);
    recnos_written_ += recnos_.size();
    keys_.clear();
    recnos_.clear();
    return err;
  }

  platform::ReplacementFile& index_;
  const RunFile& recnos_file_;
  platform::FileFaults* faults_;
  std::size_t width_;
  std::size_t block_;
  std::string keys_;
  std::string recnos_;
  std::uint64_t recnos_written_ = 0;
};

// The runs by their next keys, the least first and the earlier run first
// among equal keys. Each holds the first eight bytes of its key as a
// big-endian number, so that most comparisons do not look at the keys.
class RunHeap {
 public:
  RunHeap(const std::vector<RunReader>& readers, std::size_t width) : readers_(readers), width_(width) {}
  // Adds the runs not yet done, then orders them.
  void start() {
    for (std::size_t r = 0; r < readers_.size(); ++r)
      if (!readers_[r].done()) heads_.push_back(head_of(r));
    for (std::size_t i = heads_.size() / 2; i-- > 0;) sift_down(i);
  }
  bool empty() const { return heads_.empty(); }
  std::size_t top() const { return heads_[0].run; }
  // The top run has stepped to its next key, or is done.
  void top_moved() {
    if (readers_[top()].done()) {
      heads_[0] = heads_.back();
      heads_.pop_back();
    } else {
      heads_[0] = head_of(top());
    }
    if (!heads_.empty()) sift_down(0);
  }

 private:
  struct Head {
    std::uint64_t prefix;
    std::size_t run;
  };
  Head head_of(std::size_t run) const {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, readers_[run].key(), std::min<std::size_t>(width_, 8));
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes) prefix = (prefix << 8) | b;
    return Head{prefix, run};
  }
  bool before(const Head& a, const Head& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (width_ > 8)
      if (const int order = std::memcmp(readers_[a.run].key() + 8, readers_[b.run].key() + 8, width_ - 8))
        return order < 0;
    return a.run < b.run;
  }
  void sift_down(std::size_t i) {
    const Head moving = heads_[i];
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= heads_.size()) break;
      if (child + 1 < heads_.size() && before(heads_[child + 1], heads_[child])) ++child;
      if (!before(heads_[child], moving)) break;
      heads_[i] = heads_[child];
      i = child;
    }
    heads_[i] = moving;
  }

  const std::vector<RunReader>& readers_;
  std::size_t width_;
  std::vector<Head> heads_;
};

int merge_runs(const RunsBuild& build, const std::vector<Run>& runs, int fd, MergedOutput& out) {
  const std::size_t entry = build.width + 4;
  // Half the budget for the blocks read from the runs, a quarter for the
  // block written (written_block_entries()).
  const std::size_t block = std::clamp<std::size_t>(build.budget / 2 / entry / std::max<std::size_t>(1, runs.size()),
                                                    1, kMaxBlockEntries);
  std::vector<RunReader> readers;
  readers.reserve(runs.size());
  for (const Run& run : runs) readers.emplace_back(run, build.width, block);
  for (RunReader& reader : readers)
    if (const int err = reader.advance(fd)) return err;
  RunHeap heap(readers, build.width);
  heap.start();
  while (!heap.empty()) {
    RunReader& reader = readers[heap.top()];
    if (const int err = out.add(reader.key(), reader.recno())) return err;
    if (const int err = reader.advance(fd)) return err;
    heap.top_moved();
  }
  return out.finish();
}

}  // namespace

std::size_t run_records(std::size_t budget, std::size_t width) {
  const std::size_t per_record = run_bytes(1, width);
  return std::max<std::size_t>(1, budget / per_record);
}

std::size_t written_block_entries(std::size_t budget, std::size_t width) {
  return std::clamp<std::size_t>(budget / 4 / (width + 4), 1, kMaxBlockEntries);
}

Status write_index_through_runs(const std::filesystem::path& path, const RunsBuild& build,
                                platform::FileFaults* faults) {
  return written_through_runs(path, build, faults).commit();
}

WrittenIndex written_through_runs(const std::filesystem::path& path, const RunsBuild& build,
                                  platform::FileFaults* faults) {
  const auto failed = [&](Status status) { return WrittenIndex(path, std::move(status), nullptr); };
  const RunFile file(path);
  if (file.fd() < 0) return failed(platform::open_failure("create", path.filename().string(), path, errno));
  const std::size_t per_run = std::min(run_records(build.budget, build.width), std::max<std::size_t>(1, build.records));
  const std::vector<Run> runs = runs_of(build, per_run);
  if (const int err = write_runs(build, runs, per_run, file.fd(), path, faults))
    return failed(platform::write_failure(path.filename().string(), path, err));
  const RunFile recnos(path);
  if (recnos.fd() < 0) return failed(platform::open_failure("create", path.filename().string(), path, errno));
  return IndexFile::write_uncommitted(path, faults, build.expression, build.type, build.width, build.records,
                                      [&](platform::ReplacementFile& index) {
                                        MergedOutput out(index, recnos, faults, build.width,
                                                         written_block_entries(build.budget, build.width));
                                        return merge_runs(build, runs, file.fd(), out);
                                      });
}

}  // namespace tarsel::tables
