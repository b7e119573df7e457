#include "services/report_output/report_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_failure.h"
#include "util/ascii.h"
#include "util/write_all.h"

namespace tarsel::reports {

std::string ReportFile::shown_name() const { return util::upper_ascii(target_.filename().string()); }

void ReportFile::report_write_failure(int err) {
  failed_ = true;
  check_write(site_, shown_name(), platform::write_failure(shown_name(), target_, err));
}

ReportFile::~ReportFile() {
  writeback_.stop();
  close_device();
}

void ReportFile::close_device() {
  if (device_fd_ >= 0) ::close(device_fd_);
  device_fd_ = -1;
}

// Ends whatever was open (an unfinished file is dropped) and starts afresh.
void ReportFile::reset(std::filesystem::path target) {
  writeback_.stop();
  close_device();
  file_.abandon();
  buffer_.clear();
  buffer_.reserve(kBufferSize + (kBufferSize >> 2));
  target_ = std::move(target);
  failed_ = false;
}

Status ReportFile::create(const std::filesystem::path& host, platform::FileFaults* faults) {
  reset(host);
  if (const auto failure = file_.create(host, faults)) return platform::create_failure(host, failure.error);
  writeback_.follow(file_.descriptor());
  replaced_.emplace(host);
  return Status::Ok();
}

void ReportFile::use_descriptor(int fd) {
  reset({});
  device_fd_ = fd;
}

void ReportFile::write_out(std::string_view rest) {
  if (rest.empty()) return;
  if (device_fd_ >= 0) {
    if (const int err = util::write_all(device_fd_, rest)) report_write_failure(err);
  } else if (file_.is_open()) {
    if (const int err = file_.write(rest)) report_write_failure(err);
    writeback_.written(file_.written());
  }
}

void ReportFile::reserve(std::uint64_t bytes) { file_.reserve(bytes); }

void ReportFile::flush() {
  write_out(buffer_);
  buffer_.clear();
}

void ReportFile::close() {
  if (!is_open()) return;
  flush();
  writeback_.stop();
  if (device_fd_ >= 0) {  // standard output: nothing to put in place
    const int fd = device_fd_;
    device_fd_ = -1;
    if (::close(fd) != 0) report_write_failure(errno);
    return;
  }
  if (!failed_) {
    const platform::ReplacementFile::Failure failure = file_.commit();
    if (!failure) return;
    report_write_failure(failure.error);
  }
  // A file that lost bytes is not put in the old one's place; the user,
  // who went on after the failure, is told so.
  file_.abandon();
  struct stat st {};
  note_incomplete(site_, shown_name(), ::lstat(target_.c_str(), &st) == 0);
}

}  // namespace tarsel::reports
