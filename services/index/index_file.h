#pragma once
// An index of one table in this system's own file format (written down in
// docs/index_format.md): the key expression text, the key type and width,
// and every record's key in ascending key order, equal keys in record
// order. The keys lie in one contiguous block. A file is opened by mapping
// it; opening reads its header and first entries from the file and a seek
// the few keys of its binary search, so neither touches a page of the map
// (in a VM each page fault costs several microseconds) and the cost does
// not grow with the table.
//
// Record numbers are checked where they are read: the first entries when
// the file is opened, every other one when it is used; one that is 0 or
// past the entry count throws IndexCorrupted.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_faults.h"
#include "platform/replacement_file.h"
#include "platform/status.h"
#include "util/little_endian.h"
#include "services/index/index_key.h"
#include "services/index/index_sort.h"

namespace tarsel::tables {

class ReadOnlyMap;

class IndexCorrupted : public std::runtime_error {
 public:
  IndexCorrupted() : std::runtime_error("index file corrupted") {}
};

// An index file written whole to its temporary beside `path` and synced to
// the disk, not yet in place: commit() puts it there as IndexFile::write()
// does at its end. Destroyed before, it removes the temporary and the old
// file stays.
class WrittenIndex {
 public:
  WrittenIndex(std::filesystem::path path, Status status, std::unique_ptr<platform::ReplacementFile> file)
      : path_(std::move(path)), status_(std::move(status)), file_(std::move(file)) {}
  const std::filesystem::path& path() const { return path_; }
  // The writing's failure; commit() gives it back as well.
  const Status& status() const { return status_; }
  // Syncs the file and gives it the index's name (once).
  Status commit();

 private:
  std::filesystem::path path_;
  Status status_;
  std::unique_ptr<platform::ReplacementFile> file_;
};

class IndexFile {
 public:
  static constexpr char kSignature[9] = "TARSELNX";
  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::size_t kHeaderSize = 32;
  // Entries whose record numbers are checked when the file is opened (all
  // of them in an index of up to this many).
  static constexpr std::size_t kCheckedAtOpen = 4096;

  // Sorts `keys`, the keys of records 1..n in record order, each `width`
  // bytes long, on `threads` threads (see parallel_sort.h); the index is
  // the same for any number of threads.
  static IndexFile from_keys(std::string expression, KeyType type, std::size_t width, std::string_view keys,
                             std::size_t threads = 1);
  // The same for the keys of records 1..n as `keys_of` makes them (see
  // sort_keys_of()).
  static IndexFile from_keys_of(std::string expression, KeyType type, std::size_t width, std::size_t n,
                                const KeysOf& keys_of, std::size_t threads = 1, SortMemory* memory = nullptr);
  // Opens an index file of a table of `table_records` records; a damaged
  // or foreign file, or one that counts more entries than the table has
  // records, is a Corruption. Both counts are checked before anything is
  // read or allocated for the entries.
  static Status read(const std::filesystem::path& path, IndexFile& out, std::uint64_t table_records);
  // Writes to a temporary file beside `path` and renames it over `path`
  // only when it is complete.
  // Each write asks `faults` (when given) whether it is to fail.
  Status write(const std::filesystem::path& path, platform::FileFaults* faults = nullptr) const;
  // The same, leaving the file whole in its temporary (see WrittenIndex).
  WrittenIndex write_ahead(const std::filesystem::path& path, platform::FileFaults* faults) const;

  // Writes an index of `count` entries as write() does: its header and
  // expression, then `body` writes the keys and the record numbers, in
  // this order, to `file` and returns 0 or the errno value of the failure.
  static Status write_streamed(const std::filesystem::path& path, platform::FileFaults* faults,
                               const std::string& expression, KeyType type, std::size_t width, std::size_t count,
                               const std::function<int(platform::ReplacementFile& file)>& body);
  // The same up to the last byte and its sync, leaving the file whole in
  // its temporary, to be put in place later (see WrittenIndex).
  static WrittenIndex write_uncommitted(const std::filesystem::path& path, platform::FileFaults* faults,
                                        const std::string& expression, KeyType type, std::size_t width,
                                        std::size_t count,
                                        const std::function<int(platform::ReplacementFile& file)>& body);
  // The start of the names of the temporary files of a build of `path`;
  // those of a process that is gone are removed by the next build.
  static std::string temporary_prefix(const std::filesystem::path& path);

  const std::string& expression() const { return expression_; }
  KeyType key_type() const { return type_; }
  std::size_t key_width() const { return width_; }
  std::size_t size() const { return count_; }
  std::string_view key(std::size_t i) const { return {keys_ + i * width_, width_}; }
  // Throws IndexCorrupted for a record number that is 0 or past size().
  std::uint32_t recno(std::size_t i) const { return checked(stored_recno(i)); }
  // The same entry read from the file when it is mapped, for a look at one
  // entry far from the last (where a seek lands): it maps no pages around
  // it, and closing has none to give back.
  std::uint32_t recno_by_read(std::size_t i) const;
  std::string_view key_by_read(std::size_t i, std::string& buffer) const { return keys_at(i, 1, buffer); }

  // The first position whose key, over the length of `prefix`, is not
  // less than `prefix`; size() when there is none.
  std::size_t lower_bound(std::string_view prefix) const;
  // The first position whose key, over the length of `prefix`, is greater
  // than `prefix`; size() when there is none.
  std::size_t upper_bound(std::string_view prefix) const;
  bool key_starts_with(std::size_t i, std::string_view prefix) const;
  // The position of a record in key order, or size() when it is not in
  // the index (appended after the index was built). The first call reads
  // every entry.
  std::size_t position_of(std::uint32_t recno) const;

 private:
  // The index of n keys that `sort` puts in order at the place it is given.
  static IndexFile sorted_into_image(std::string expression, KeyType type, std::size_t width, std::size_t n,
                                     const std::function<void(const SortedKeys&)>& sort);
  // The file's bytes, from a build or a map of the file (`map`, else null);
  // `image_` views them. `head` holds their header and key expression.
  void take_image(std::shared_ptr<const void> holder, std::string_view image, std::string_view head,
                  const ReadOnlyMap* map);
  // Keys from..from+count-1: in memory after a build, read from the file
  // (into `buffer`) when it is mapped, so that a seek costs no page fault
  // for each probe of its binary search.
  std::string_view keys_at(std::size_t from, std::size_t count, std::string& buffer) const;
  // lower_bound(), or upper_bound() when `past_equal`.
  std::size_t first_position(std::string_view prefix, bool past_equal) const;
  // Bytes of keys that a seek reads at once to end its search.
  static constexpr std::size_t kSearchStretch = 4096;
  std::uint32_t stored_recno(std::size_t i) const {
    return util::get_le32(recnos_ + i * 4);
  }
  std::uint32_t checked(std::uint32_t recno) const {
    if (recno == 0 || recno > count_) throw IndexCorrupted();
    return recno;
  }

  std::shared_ptr<const void> holder_;
  const ReadOnlyMap* map_ = nullptr;
  std::string_view image_;
  std::string expression_;
  KeyType type_ = KeyType::kText;
  std::size_t width_ = 0;
  std::size_t count_ = 0;
  const char* keys_ = nullptr;
  const char* recnos_ = nullptr;
  mutable std::vector<std::uint32_t> positions_;  // recno -> position + 1, built on first need
};

}  // namespace tarsel::tables
