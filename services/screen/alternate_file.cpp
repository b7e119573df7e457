#include "services/screen/alternate_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_failure.h"
#include "util/dos_error_codes.h"

namespace tarsel::screen {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

Status write_failure_of(const std::filesystem::path& target, int err) {
  return platform::write_failure(target.filename().string(), target, err);
}

}  // namespace

std::string AlternateFile::with_default_extension(std::string_view dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/:");
  // The dot is looked for in the last part alone: OLD.DIR\REPORT still becomes OLD.DIR\REPORT.TXT.
  const std::string_view last = sep == std::string_view::npos ? dos_name : dos_name.substr(sep + 1);
  std::string name(dos_name);
  if (last.find('.') == std::string_view::npos) name += ".TXT";
  return name;
}

Status AlternateFile::open(const platform::Drives& drives, std::string_view dos_name) {
  Status closed = close();
  if (dos_name.empty()) return closed;
  const std::string name = with_default_extension(dos_name);
  std::optional<std::filesystem::path> host = drives.resolve_for_create(name);
  if (!host) return Status::NotFound("path not found " + name, util::dos_error::kPathNotFound);
  Status opened = open_host(*host, &drives.faults());
  name_ = name;
  return opened;
}

Status AlternateFile::open_host(const std::filesystem::path& host, platform::FileFaults* faults) {
  Status closed = close();
  target_ = host;
  faults_ = faults;
  name_ = host.filename().string();
  failed_ = false;
  dropped_ = false;
  if (const auto failure = file_.create(host, faults)) return platform::create_failure(host, failure.error);
  // Listings of a large catalogue are hundreds of megabytes written a line
  // at a time: a large buffer makes that a system call per megabyte.
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  writeback_.follow(file_.descriptor());
  replaced_.emplace(host);
  return closed;
}

Status AlternateFile::flush() {
  const int err = file_.write_checked(buffer_);
  buffer_.clear();
  writeback_.written(file_.written());
  if (!err) return Status::Ok();
  failed_ = true;
  return write_failure_of(target_, err);
}

Status AlternateFile::put(std::string_view bytes) {
  if (const int err = file_.check_write()) {
    failed_ = true;
    return write_failure_of(target_, err);
  }
  buffer_ += bytes;
  return buffer_.size() >= kBufferSize ? flush() : Status::Ok();
}

Status AlternateFile::write(std::string_view bytes) {
  if (bytes.empty()) return Status::Ok();
  if (placed_ && !file_.is_open())
    if (Status taken = take_up_placed_file(); !taken.ok()) return taken;
  if (!file_.is_open()) return Status::Ok();
  return put(bytes);
}

Status AlternateFile::put_in_place() {
  if (!file_.is_open() || failed_) return Status::Ok();
  const std::string name = name_;
  Status closed = close();
  name_ = name;
  placed_ = closed.ok() && !dropped_;
  return closed;
}

// A new temporary with the placed file's bytes but its end byte, so that
// the placed file stays whole until the next close replaces it.
Status AlternateFile::take_up_placed_file() {
  placed_ = false;
  const int in = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1) {
    const int err = in < 0 ? errno : EINVAL;
    if (in >= 0) ::close(in);
    return write_failure_of(target_, err);
  }
  const std::string name = name_;
  Status opened = open_host(target_, faults_);
  name_ = name;
  if (opened.ok() && file_.is_open()) {
    if (const int err = file_.copy_from(in, static_cast<std::uint64_t>(st.st_size) - 1)) {  // not the end byte
      failed_ = true;
      opened = write_failure_of(target_, err);
    }
  }
  ::close(in);
  return opened;
}

Status AlternateFile::close() {
  placed_ = false;  // a file put in place and not written since is complete
  if (!file_.is_open()) return Status::Ok();
  // After a failed write, already reported to the writer, the new file is
  // incomplete: it is dropped and the old one stays.
  Status result = failed_ ? Status::Ok() : put("\x1A");
  if (result.ok() && !failed_) result = flush();
  writeback_.stop();
  if (result.ok() && !failed_) {
    if (const platform::ReplacementFile::Failure failure = file_.commit()) {
      result = write_failure_of(target_, failure.error);
    } else {
      failed_ = false;
      return result;
    }
  }
  file_.abandon();
  buffer_.clear();
  dropped_ = true;
  struct stat st {};
  old_kept_ = ::lstat(target_.c_str(), &st) == 0;
  failed_ = false;
  return result;
}

}  // namespace tarsel::screen
