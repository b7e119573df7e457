#include "services/tables/dbf_mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dos_error.h"
#include "platform/host_failure.h"
#include "platform/regular_file.h"
#include "util/write_all.h"
#include "util/dos_error_codes.h"

namespace tarsel::tables {

namespace {
Status io_failure(const char* what, int err) {
  if (err == ENOSPC) return Status::DiskFull(what);
  if (err == ENOENT) return Status::NotFound(what, util::dos_error::kFileNotFound);
  return Status::IoError(std::string(what) + ": " + std::strerror(err), platform::dos_error_code(err));
}
}  // namespace

MappedFile::~MappedFile() { close(); }

MappedFile::MappedFile(MappedFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      writable_(o.writable_),
      kept_from_writing_(o.kept_from_writing_),
      path_(std::move(o.path_)),
      faults_(o.faults_),
      data_(std::exchange(o.data_, nullptr)),
      size_(std::exchange(o.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::exchange(o.fd_, -1);
    writable_ = o.writable_;
    kept_from_writing_ = o.kept_from_writing_;
    path_ = std::move(o.path_);
    faults_ = o.faults_;
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
  }
  return *this;
}

Status MappedFile::open(const std::filesystem::path& path, platform::LinkRule links) {
  close();
  path_ = path;
  // A table is written only through its own name: one reached through a
  // link (ELOOP) or known by a second name as well is read, never written.
  // Neither open waits on a FIFO; only a regular file is taken.
  fd_ = platform::open_regular(path, O_RDWR, platform::LinkRule::kRefuse);
  const bool read_only_may_do = errno == EACCES || errno == EROFS || errno == EPERM ||
                                (errno == ELOOP && links == platform::LinkRule::kFollow);
  const bool through_link = fd_ < 0 && errno == ELOOP;
  if (fd_ < 0 && read_only_may_do) fd_ = platform::open_regular(path, O_RDONLY, links);
  if (fd_ < 0 && errno == EINVAL) return Status::IoError("not a regular file", util::dos_error::kAccessDenied);
  if (fd_ < 0) return io_failure("open", errno);
  struct stat st {};
  if (fstat(fd_, &st) != 0) return io_failure("stat", errno);
  const bool opened_for_writing = (fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR;
  writable_ = opened_for_writing && st.st_nlink == 1;
  // Read only on purpose, though its permissions would let it be written.
  kept_from_writing_ = (opened_for_writing && st.st_nlink > 1) ||
                       (through_link && ::access(path.c_str(), W_OK) == 0);
  return remap();
}

void MappedFile::close() {
  if (data_) munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status MappedFile::remap() {
  // Views taken from bytes() end here. If a later step fails, the file stays open with an empty
  // map.
  if (data_) munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return io_failure("stat", errno);
  // mmap() refuses a length of 0, so an empty file succeeds without a map.
  if (st.st_size == 0) return Status::Ok();
  void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return io_failure("mmap", errno);
  madvise(p, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
  data_ = static_cast<const char*>(p);
  size_ = static_cast<std::uint64_t>(st.st_size);
  return Status::Ok();
}

void MappedFile::note_read(std::size_t bytes) const {
  read_since_release_ += bytes;
  // At 1 MiB a call, the 32nd call reaches the budget and starts the count again.
  if (read_since_release_ < kResidentBudget || !data_) return;
  read_since_release_ = 0;
  madvise(const_cast<char*>(data_), size_, MADV_DONTNEED);
}

void MappedFile::release(std::uint64_t offset, std::uint64_t length) const {
  if (!data_ || offset >= size_) return;
  static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // A read fault maps the cached pages around the one read as well; the
  // range let go of takes them too, or passes over a large table on
  // several threads would leave them resident at every range's edges.
  // Pages of a shared file map that are read again are simply mapped again.
  const std::uint64_t from = (offset > kFaultAround ? offset - kFaultAround : 0) / page * page;
  // With 4096-byte pages, offset 200000 and length 1000 give from = 131072 and to = 266536, or the
  // file's end if that is nearer. madvise() needs a page-aligned start, but not an aligned end.
  const std::uint64_t to = std::min(size_, offset + length + kFaultAround);
  if (to > from) madvise(const_cast<char*>(data_ + from), static_cast<std::size_t>(to - from), MADV_DONTNEED);
}

Status MappedFile::read_at(std::uint64_t offset, char* into, std::size_t length, int own) const {
  const int fd = own >= 0 ? own : fd_;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return io_failure("read", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

int MappedFile::descriptor_of_its_own() const {
  if (fd_ < 0) return -1;
  // The process's link to the open file leads to that file whatever has
  // happened to its name since.
  const std::string link = "/proc/self/fd/" + std::to_string(fd_);
  const int fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat mine {}, its {};
  if (fd >= 0 && fstat(fd, &its) == 0 && fstat(fd_, &mine) == 0 && its.st_dev == mine.st_dev &&
      its.st_ino == mine.st_ino)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

OwnDescriptor::~OwnDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

OwnDescriptor& OwnDescriptor::operator=(OwnDescriptor&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Status MappedFile::write_at(std::uint64_t offset, std::string_view bytes) {
  const std::string name = path_.filename().string();
  if (!writable_) return platform::write_failure(name, path_, EBADF);
  if (faults_ && !bytes.empty()) {
    struct stat st {};
    const bool grows = fstat(fd_, &st) != 0 || offset + bytes.size() > static_cast<std::uint64_t>(st.st_size);
    if (const int err = faults_->before_write(path_, grows)) return platform::write_failure(name, path_, err);
  }
  if (const int err = util::write_all_at(fd_, bytes, static_cast<off_t>(offset)))
    return platform::write_failure(name, path_, err);
  return Status::Ok();
}

Status MappedFile::flush() {
  if (fd_ >= 0 && writable_ && fdatasync(fd_) != 0)
    return platform::write_failure(path_.filename().string(), path_, errno);
  return Status::Ok();
}

}  // namespace tarsel::tables
