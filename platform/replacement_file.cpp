/*
 * Keeps the new content in a temporary until commit() renames it over the target. create() starts
 * a file, the write calls add to it and count the bytes in written_, and commit() or abandon()
 * ends it. An open descriptor and a non-empty temp_ mark what still has to be cleaned up, so
 * abandon() may be called in any state, also twice.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fresh_file.h"
#include "platform/host_failure.h"
#include "util/write_all.h"

namespace tarsel::platform {

ReplacementFile::Failure ReplacementFile::create(const std::filesystem::path& target, FileFaults* faults,
                                                 mode_t mode, std::string_view prefix) {
  abandon();
  target_ = target;
  faults_ = faults;
  written_ = reserved_ = 0;
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return {EISDIR, Step::kRename};
  // A rename needs no write permission on the file it replaces, so without this test a read-only
  // file would be replaced.
  if (exists && S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0) return {errno, Step::kCreate};
  fd_ = prefix.empty() ? create_temporary_beside(target, temp_, mode)
                       : create_temporary_beside(target, prefix, temp_, mode);
  if (fd_ < 0) return {errno, Step::kCreate};
  return {};
}

int ReplacementFile::check_write(bool grows_file) {
  if (fd_ < 0) return EBADF;
  return faults_ ? faults_->before_write(target_, grows_file) : 0;
}

int ReplacementFile::write(std::string_view bytes) {
  if (const int err = check_write()) return err;
  return write_checked(bytes);
}

int ReplacementFile::write_checked(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  std::size_t done = 0;
  const int err = util::write_all(fd_, bytes, &done);
  // Counted even when the write fails part way, so written_ matches what reached the file.
  written_ += done;
  return err;
}

int ReplacementFile::copy_from(int from, std::uint64_t bytes) {
  if (const int err = check_write()) return err;
  off64_t at = 0;
  while (bytes > 0) {
    // The source is read at its own offset `at`, which leaves the position of `from` unmoved; the
    // output goes to the current position of fd_, after earlier writes.
    const ssize_t n = ::copy_file_range(from, &at, fd_, nullptr, bytes, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes -= static_cast<std::uint64_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return 0;
}

void ReplacementFile::reserve(std::uint64_t bytes) {
  if (fd_ < 0 || bytes <= written_) return;
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0) reserved_ = bytes;
}

ReplacementFile::Failure ReplacementFile::commit() {
  if (fd_ < 0) return {EBADF, Step::kWrite};
  Failure failure;
  // With 100 bytes reserved and 60 written, the file is cut at 60. The result is ignored, as a
  // failure only leaves spare room allocated.
  if (reserved_ > written_) (void)!::ftruncate(fd_, static_cast<off_t>(written_));  // gives back the rest
  if (::fsync(fd_) != 0) failure = {errno, Step::kSync};
  const int fd = fd_;
  // Cleared before the close so that abandon() cannot close the same number again after a failure.
  fd_ = -1;
  if (::close(fd) != 0 && !failure) failure = {errno, Step::kClose};
  if (!failure && ::rename(temp_.c_str(), target_.c_str()) != 0) failure = {errno, Step::kRename};
  if (failure) {
    abandon();
  } else {
    // The temporary's name is gone after the rename; forgetting it keeps the destructor from
    // unlinking it.
    temp_.clear();
  }
  return failure;
}

void ReplacementFile::close_descriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ReplacementFile::abandon() {
  close_descriptor();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status replacement_failure(std::string name, const std::filesystem::path& target, ReplacementFile::Failure failure) {
  using Step = ReplacementFile::Step;
  if (failure.step == Step::kCreate) return open_failure("create", std::move(name), target, failure.error);
  if (failure.step == Step::kRename) return open_failure("replace", std::move(name), target, failure.error);
  return write_failure(std::move(name), target, failure.error);
}

}  // namespace tarsel::platform
