#pragma once
// A table or memo file opened for reading through a memory map, or by
// pread from the file itself (through its descriptor, or a thread's own:
// OwnDescriptor), with appends and in-place writes through the file
// descriptor. After a write that grows the file, remap() makes the new
// bytes visible.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/file_faults.h"
#include "platform/regular_file.h"
#include "platform/status.h"

namespace tarsel::tables {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& o) noexcept;
  MappedFile& operator=(MappedFile&& o) noexcept;

  // Opens a regular file for reading and writing, or for reading only when
  // writing is refused or the name is a link that `links` lets be read
  // through. A FIFO or device at the name is refused without waiting.
  Status open(const std::filesystem::path& path, platform::LinkRule links = platform::LinkRule::kFollow);
  void close();
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  // True when the file could be written but is only read because it is
  // reached through a link or has a second name.
  bool kept_from_writing() const { return kept_from_writing_; }

  std::string_view bytes() const { return {data_, size_}; }
  std::uint64_t size() const { return size_; }
  // Counts bytes read through bytes(). Each time another kResidentBudget
  // bytes have been read, the map's pages are let go of: they stay in the
  // page cache and come back on the next touch, so a pass over a file of
  // gigabytes keeps no more than about that much of it resident.
  void note_read(std::size_t bytes) const;
  static constexpr std::uint64_t kResidentBudget = std::uint64_t{32} << 20;
  // The most that a read fault maps around the page read (the kernel's
  // fault-around window is 64 KiB unless set otherwise).
  static constexpr std::uint64_t kFaultAround = std::uint64_t{64} << 10;
  // Lets go of the map's pages that hold bytes [offset, offset + length)
  // (whole pages, rounded outward): they come back on the next touch. Safe
  // while other threads read the map.
  void release(std::uint64_t offset, std::uint64_t length) const;

  // Writes ask `faults` (when given) whether they are to fail.
  void set_faults(platform::FileFaults* faults) { faults_ = faults; }
  // Reads out.size() bytes at `offset` from the file itself, not the map,
  // through `own` when it is a descriptor of its own (OwnDescriptor).
  Status read_at(std::uint64_t offset, std::string& out, int own = -1) const {
    return read_at(offset, out.data(), out.size(), own);
  }
  Status read_at(std::uint64_t offset, char* into, std::size_t length, int own = -1) const;
  // A new descriptor of the same open file (never of the name, which
  // another file may have taken since), or -1 when none can be had.
  int descriptor_of_its_own() const;
  Status write_at(std::uint64_t offset, std::string_view bytes);
  Status remap();
  Status flush();  // to the disk

 private:
  int fd_ = -1;
  bool writable_ = false;
  bool kept_from_writing_ = false;
  std::filesystem::path path_;
  platform::FileFaults* faults_ = nullptr;
  const char* data_ = nullptr;
  std::uint64_t size_ = 0;
  mutable std::uint64_t read_since_release_ = 0;
};

// A thread's own descriptor of a mapped file's open file, closed with it:
// reads by pread from many threads through one descriptor contend for its
// count of references on every read. Empty (-1) when none could be had:
// the reads then go through the file's own.
class OwnDescriptor {
 public:
  OwnDescriptor() = default;
  explicit OwnDescriptor(const MappedFile& file) : fd_(file.descriptor_of_its_own()) {}
  ~OwnDescriptor();
  OwnDescriptor(const OwnDescriptor&) = delete;
  OwnDescriptor& operator=(const OwnDescriptor&) = delete;
  OwnDescriptor(OwnDescriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  OwnDescriptor& operator=(OwnDescriptor&& o) noexcept;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace tarsel::tables
