/*
 * Finds, lists, creates, copies and deletes ordinary host files named by DOS paths. A path is
 * first tested for a device name, and otherwise turned into a host path by drives_; calls that
 * change files leave a DOS error code in last_error_, with 0 for success. Handles given out by
 * create() are host descriptors kept in handles_ until close() or the destructor closes them.
 * Wildcard questions come down to one directory scan in list(), which exists() and directory()
 * both use.
 */
#include "services/tables/plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/dos_error.h"
#include "platform/fresh_file.h"
#include "platform/regular_file.h"
#include "util/ascii.h"
#include "util/write_all.h"
#include "util/dos_error_codes.h"

namespace tarsel::tables {

namespace dos_error = util::dos_error;
namespace fs = std::filesystem;
using platform::Device;
using platform::Drives;

namespace {


bool match_part(std::string_view pattern, std::string_view name) {
  std::size_t j = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() || util::upper_ascii(p) != util::upper_ascii(name[j])) return false;
    ++j;
  }
  return j == name.size();
}

// Splits at the last dot, so "A.TAR.GZ" gives "A.TAR" and "GZ". Without a dot the extension is
// empty. Both results are views into `s` and live no longer than its text.
void split_extension(std::string_view s, std::string_view& base, std::string_view& ext) {
  const auto dot = s.rfind('.');
  base = dot == std::string_view::npos ? s : s.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
}

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Splits "A:\DIR\*.ZIP" into its directory part ("A:\DIR\") and its name part.
void split_directory(std::string_view path, std::string_view& dir, std::string_view& name) {
  std::size_t cut = path.find_last_of("\\/");
  // A drive without a slash still ends the directory part: "A:FILE.TXT" gives "A:" and "FILE.TXT".
  if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  dir = cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
  name = cut == std::string_view::npos ? path : path.substr(cut + 1);
}

Date local_date(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return {};
  return Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(Date());
}

// Callers fill `st` with lstat, so a symbolic link is not plain, even one that leads to a regular
// file. Names with a leading dot stay hidden.
bool is_plain(const struct stat& st, std::string_view name) {
  return S_ISREG(st.st_mode) && !name.empty() && name.front() != '.';
}

Status io_status(int err, std::string_view what) {
  if (err == ENOSPC || err == EDQUOT) return Status::DiskFull(std::string(what));
  return Status::IoError(std::string(what), platform::dos_error_code(err));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting a failure (a delayed write error shows here).
  int close() {
    const int rc = ::close(fd_);
    // Forgotten even when the close failed, so the destructor cannot close the same number again
    // after it has been given to another file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Reads up to one block; -1 on failure.
ssize_t read_block(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    // A read interrupted by a signal before any byte came is tried again instead of ending the
    // copy.
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

// Base and extension are matched apart, so "*.*" also takes "README", whose extension is empty,
// while "*" alone does not take "A.TXT".
bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  split_extension(pattern, pb, pe);
  split_extension(name, nb, ne);
  return match_part(pb, nb) && match_part(pe, ne);
}

PlainFiles::~PlainFiles() {
  for (int fd : handles_) ::close(fd);
}

bool PlainFiles::exists(std::string_view dos_path) const {
  std::string_view dir, name;
  split_directory(dos_path, dir, name);
  if (has_wildcards(name)) return !list(dos_path).empty();
  if (Drives::device_of(dos_path) != Device::kNone) return false;
  auto host = drives_.resolve_existing(dos_path);
  if (!host) return false;
  struct stat st;
  return ::lstat(host->c_str(), &st) == 0 && is_plain(st, host->filename().string());
}

void PlainFiles::remove(std::string_view dos_path) {
  auto host =
      Drives::device_of(dos_path) == Device::kNone ? drives_.resolve_existing(dos_path) : std::nullopt;
  if (!host) {
    last_error_ = dos_error::kFileNotFound;
    return;
  }
  struct stat st;
  // Directories are turned away before unlink, whose errno for them differs between systems, so
  // the caller gets the same code everywhere.
  if (::lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    last_error_ = dos_error::kAccessDenied;
    return;
  }
  last_error_ = ::unlink(host->c_str()) == 0 ? 0 : platform::dos_error_code(errno);
}

int PlainFiles::create(std::string_view dos_path) {
  const Device device = Drives::device_of(dos_path);
  std::optional<fs::path> host;
  if (device == Device::kNul) host = fs::path("/dev/null");
  if (device == Device::kNone) host = drives_.resolve_for_create(dos_path);
  // The printer gets no host path above and so ends here too, told apart from an unresolved path
  // by its code.
  if (!host) {
    last_error_ = device == Device::kPrn ? dos_error::kAccessDenied : dos_error::kPathNotFound;
    return -1;
  }
  // A link, device or FIFO at the name is replaced, never written through.
  const int fd = device == Device::kNul ? ::open(host->c_str(), O_WRONLY | O_CLOEXEC)
                                        : platform::open_fresh(*host, O_WRONLY, 0666);
  if (fd < 0) {
    last_error_ = platform::dos_error_code(errno);
    return -1;
  }
  last_error_ = 0;
  handles_.insert(fd);
  return fd;
}

void PlainFiles::close(int handle) {
  // Only handles that create() gave out are closed; anything else is refused.
  if (handles_.erase(handle) == 0) {
    last_error_ = 6;  // invalid handle
    return;
  }
  // The handle has already left handles_, so it is not closed a second time even if this fails.
  last_error_ = ::close(handle) == 0 ? 0 : platform::dos_error_code(errno);
}

Status PlainFiles::copy(std::string_view from, std::string_view to) {
  auto source_path = Drives::device_of(from) == Device::kNone ? drives_.resolve_existing(from) : std::nullopt;
  if (!source_path) {
    last_error_ = dos_error::kFileNotFound;
    return Status::NotFound(std::string(from), 2);
  }
  // The bytes go on into another file or to the printer: only a regular
  // file reached by its own name is copied (a link at the name could carry
  // a file of the user's out), and a FIFO there is never waited on.
  Fd source(platform::open_regular(*source_path, O_RDONLY, platform::LinkRule::kRefuse));
  if (source.get() < 0) {
    // ELOOP is what opening a link without following it gives; as a refusal it is reported as
    // access denied. The status is NotFound for each failure here, and only its code tells them
    // apart.
    last_error_ = errno == EINVAL || errno == ELOOP ? dos_error::kAccessDenied : platform::dos_error_code(errno);
    return Status::NotFound(std::string(from), last_error_);
  }
  Status s;
  switch (Drives::device_of(to)) {
    case Device::kPrn:
      s = copy_to_printer(source.get());
      break;
    // Nothing is read for NUL, but the source had to open first, so copying a missing file there
    // still fails.
    case Device::kNul:
      s = Status::Ok();
      break;
    case Device::kNone:
      s = copy_to_file(source.get(), to);
      break;
  }
  // 0 stands for success in last_error_, so a failure whose status carries no code is recorded as
  // access denied.
  last_error_ = s.ok() ? 0 : (s.code() ? s.code() : dos_error::kAccessDenied);
  return s;
}

Status PlainFiles::copy_to_printer(int source) {
  std::vector<char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t n = read_block(source, buffer.data(), buffer.size());
    if (n < 0) return io_status(errno, "read");
    if (n == 0) break;
    if (Status s = printer_.write({buffer.data(), static_cast<std::size_t>(n)}); !s.ok()) {
      (void)printer_.end_job();
      return s;
    }
  }
  // An empty source comes here without a single write, and the result of ending the job becomes
  // that of the copy.
  return printer_.end_job();
}

Status PlainFiles::copy_to_file(int source, std::string_view to) {
  auto target_path = drives_.resolve_for_create(to);
  if (!target_path) return Status::IoError(std::string(to), dos_error::kPathNotFound);
  struct stat src_st, dst_st;
  // Compares device and inode, so another spelling, a hard link or a link to the source is caught
  // as well. This must come before open_fresh, which replaces what stands at the target name. A
  // target that does not exist fails the stat and the copy goes on.
  if (::fstat(source, &src_st) == 0 && ::stat(target_path->c_str(), &dst_st) == 0 &&
      src_st.st_dev == dst_st.st_dev && src_st.st_ino == dst_st.st_ino)
    return Status::Invalid("file cannot be copied onto itself");
  Fd target(platform::open_fresh(*target_path, O_WRONLY, 0666));
  if (target.get() < 0) return io_status(errno, to);
  std::vector<char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t n = read_block(source, buffer.data(), buffer.size());
    if (n < 0) return io_status(errno, "read");
    if (n == 0) break;
    // An error from here ends the copy just as a failed write would, before the block is written.
    int err = drives_.faults().before_write(*target_path);
    if (!err) err = util::write_all(target.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (err) return io_status(err, to);
  }
  if (target.close() != 0) return io_status(errno, to);
  return Status::Ok();
}

std::vector<PlainFileEntry> PlainFiles::list(std::string_view pattern) const {
  std::string_view dir, name;
  split_directory(pattern, dir, name);
  // A path that ends in its directory, such as "A:\DIR\", lists all its plain files.
  if (name.empty()) name = "*.*";
  std::vector<PlainFileEntry> out;
  auto host_dir = drives_.resolve_existing(dir);
  if (!host_dir) return out;
  std::error_code ec;
  // The error code keeps the scan from throwing: a failure ends the loop, and the entries found so
  // far are returned.
  for (fs::directory_iterator it(*host_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!dos_wildcard_match(name, entry)) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0 || !is_plain(st, entry)) continue;
    out.push_back({entry, static_cast<std::uint64_t>(st.st_size), local_date(st.st_mtime)});
  }
  // The directory gives its entries in no set order. Names compare by byte, so upper case comes
  // before lower case.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// Returns how many files match, not how many were stored: five files with arrays of three fill
// three elements and return 5. Null arrays are skipped, and elements beyond the last file keep
// their values.
int PlainFiles::directory(std::string_view pattern, Array* names, Array* sizes, Array* dates) const {
  const auto entries = list(pattern);
  auto fill = [&](Array* array, auto make) {
    if (!array) return;
    for (std::size_t i = 0; i < array->size() && i < entries.size(); ++i) (*array)[i] = make(entries[i]);
  };
  fill(names, [](const PlainFileEntry& e) { return Value::text(e.name); });
  fill(sizes, [](const PlainFileEntry& e) { return Value::number(static_cast<double>(e.size), 10, 0); });
  fill(dates, [](const PlainFileEntry& e) { return Value::date(e.date); });
  return static_cast<int>(std::min<std::size_t>(entries.size(), INT32_MAX));
}

std::size_t PlainFiles::array_length(double requested) {
  // Written as a negation so that NaN gives 1 too, along with zero and negative numbers. The upper
  // limit is tested before the cast, since converting a double too large for size_t is undefined;
  // 3.9 becomes 3.
  if (!(requested >= 1)) return 1;
  if (requested >= static_cast<double>(kMaxArrayLength)) return kMaxArrayLength;
  return static_cast<std::size_t>(requested);
}

}  // namespace tarsel::tables
