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
  std::string temp;
  int fd = -1;
  if (Status created = platform::create_replacement(host, temp, fd); !created.ok()) return created;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    ::unlink(temp.c_str());
    return platform::create_failure(host, EACCES);
  }
  // Listings of a large catalogue are hundreds of megabytes written a line
  // at a time: a large buffer makes that a system call per megabyte.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  temp_ = temp;
  put_ = 0;
  writeback_.follow(fd);
  replaced_.emplace(host);
  return closed;
}

Status AlternateFile::put(std::string_view bytes) {
  if (const int err = faults_ ? faults_->before_write(target_) : 0) {
    failed_ = true;
    return write_failure_of(target_, err);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    return write_failure_of(target_, errno);
  }
  // All but what the stream's buffer may still hold has reached the kernel.
  put_ += bytes.size();
  if (put_ > kBufferSize) writeback_.written(put_ - kBufferSize);
  return Status::Ok();
}

Status AlternateFile::write(std::string_view bytes) {
  if (bytes.empty()) return Status::Ok();
  if (placed_ && !file_)
    if (Status taken = take_up_placed_file(); !taken.ok()) return taken;
  if (!file_) return Status::Ok();
  return put(bytes);
}

Status AlternateFile::put_in_place() {
  if (!file_ || failed_ || temp_.empty()) return Status::Ok();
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
  std::uint64_t left = static_cast<std::uint64_t>(st.st_size) - 1;  // not the end byte
  off64_t from = 0;
  const int out = file_ ? ::fileno(file_) : -1;
  while (opened.ok() && left > 0) {
    const ssize_t n = ::copy_file_range(in, &from, out, nullptr, left, 0);
    if (n <= 0) {
      failed_ = true;
      opened = write_failure_of(target_, n < 0 ? errno : EIO);
      break;
    }
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(in);
  if (opened.ok() && file_) {
    put_ = static_cast<std::uint64_t>(st.st_size) - 1;
    std::fseek(file_, 0, SEEK_END);
  }
  return opened;
}

void AlternateFile::drop_temporary() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status AlternateFile::close() {
  placed_ = false;  // a file put in place and not written since is complete
  if (!file_) return Status::Ok();
  // After a failed write, already reported to the writer, the new file is
  // incomplete: it is dropped and the old one stays.
  const bool complete = !failed_;
  Status result = complete ? put("\x1A") : Status::Ok();
  writeback_.stop();
  if (std::fflush(file_) != 0 && result.ok() && complete) result = write_failure_of(target_, errno);
  if (!temp_.empty() && result.ok() && !failed_ && ::fsync(::fileno(file_)) != 0)
    result = write_failure_of(target_, errno);
  if (std::fclose(file_) != 0 && result.ok() && complete) result = write_failure_of(target_, errno);
  file_ = nullptr;
  const bool keep = result.ok() && !failed_;
  if (!temp_.empty()) {
    if (keep && ::rename(temp_.c_str(), target_.c_str()) != 0)
      result = write_failure_of(target_, errno);
    if (keep && result.ok()) {
      temp_.clear();
    } else {
      drop_temporary();
      dropped_ = true;
      struct stat st {};
      old_kept_ = ::lstat(target_.c_str(), &st) == 0;
    }
  }
  failed_ = false;
  return result;
}

}  // namespace tarsel::screen
