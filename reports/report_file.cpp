/*
 * Report bytes gather in buffer_, go through write_out to a temporary, and get the target's name
 * only when close renames it. A caller starts with create, or with use_descriptor for output that
 * has no temporary and nothing to rename. One failed write sets failed_, which stays until the
 * next start: later writes are still tried, but close then discards the temporary. Destroying the
 * object without close loses what is still in buffer_ and removes the temporary.
 */
#include "reports/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_failure.h"
#include "services/tables/value.h"
#include "util/ascii.h"

namespace tarsel::reports {

std::string ReportFile::shown_name() const { return util::upper_ascii(target_.filename().string()); }

void ReportFile::report_write_failure(int err) {
  failed_ = true;
  check_write(site_, shown_name(), platform::write_failure(shown_name(), target_, err));
}

ReportFile::~ReportFile() {
  writeback_.stop();
  if (fd_ >= 0) ::close(fd_);
  drop_temporary();
}

void ReportFile::drop_temporary() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status ReportFile::create(const std::filesystem::path& host, platform::FileFaults* faults) {
  writeback_.stop();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  drop_temporary();
  buffer_.clear();
  // flush_if_full looks only after an append, so the buffer can pass 1 MiB; the extra 256 KiB
  // takes an overshoot of up to that size without a reallocation.
  buffer_.reserve(kBufferSize + (kBufferSize >> 2));
  target_ = host;
  faults_ = faults;
  failed_ = false;
  std::string temp;
  Status created = platform::create_replacement(host, temp, fd_);
  if (created.ok()) {
    temp_ = temp;
    handed_ = reserved_ = 0;
    writeback_.follow(fd_);
    replaced_.emplace(host);
  }
  return created;
}

void ReportFile::use_descriptor(int fd) {
  writeback_.stop();
  if (fd_ >= 0) ::close(fd_);
  drop_temporary();
  buffer_.clear();
  buffer_.reserve(kBufferSize + (kBufferSize >> 2));
  target_.clear();
  failed_ = false;
  fd_ = fd;
}

void ReportFile::write_out(std::string_view rest) {
  while (fd_ >= 0 && !rest.empty()) {
    const int injected = faults_ ? faults_->before_write(target_) : 0;
    const ssize_t n = injected ? -1 : ::write(fd_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      handed_ += static_cast<std::uint64_t>(n);
      writeback_.written(handed_);
    } else if (n < 0 && !injected && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 sets no errno, so it counts as a full disk; the break then drops
      // the rest of this buffer.
      report_write_failure(injected ? injected : n == 0 ? ENOSPC : errno);
      break;
    }
  }
}

void ReportFile::reserve(std::uint64_t bytes) {
  if (fd_ < 0 || temp_.empty() || bytes <= handed_) return;
  // The file's length stays as it is, only blocks are set aside. A failed reservation is ignored,
  // because the writes can go on without one.
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0) reserved_ = bytes;
}

void ReportFile::flush() {
  write_out(buffer_);
  buffer_.clear();
}

void ReportFile::close() {
  if (fd_ < 0) return;
  flush();
  writeback_.stop();
  const int fd = fd_;
  fd_ = -1;
  if (reserved_ > handed_ && !failed_) ::ftruncate(fd, static_cast<off_t>(handed_));  // gives back the rest
  // The data is synced before the rename, so a crash cannot leave the target's name on a file
  // whose bytes were never stored.
  const int sync_error = temp_.empty() || failed_ || ::fsync(fd) == 0 ? 0 : errno;
  const int close_error = ::close(fd) != 0 ? errno : 0;
  int close_failure = sync_error ? sync_error : close_error;
  if (temp_.empty()) {  // standard output: nothing to put in place
    if (close_failure) report_write_failure(close_failure);
    return;
  }
  if (!failed_ && !close_failure) {
    if (::rename(temp_.c_str(), target_.c_str()) == 0) {
      temp_.clear();
      return;
    }
    close_failure = errno;
  }
  // A file that lost bytes is not put in the old one's place; the user,
  // who went on after the failure, is told so.
  drop_temporary();
  if (close_failure) report_write_failure(close_failure);
  struct stat st {};
  note_incomplete(site_, shown_name(), ::lstat(target_.c_str(), &st) == 0);
}

}  // namespace tarsel::reports
