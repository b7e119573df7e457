/*
 * Carries out DOS file calls on host files. Paths are turned into host paths by the drive layer,
 * and create() and open() then pass the host descriptor to add(), which gives it a DOS handle.
 * read(), write() and close() look that handle up in fds_, while hosts_ keeps the path that
 * write() needs for injected failures; the two maps must gain and lose entries together. Host
 * errors are reduced to a few DOS codes, negated where the result can also be a handle or a count.
 */
#include "platform/machine/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <variant>

#include "platform/fresh_file.h"
#include "util/ascii.h"
#include "util/write_all.h"
#include "util/dos_error_codes.h"

namespace tarsel::machine {

namespace dos_error = util::dos_error;

namespace fs = std::filesystem;

namespace {

// Splits at the last dot, so A.TAR.GZ gives A.TAR and GZ. A name whose only dot comes first, such
// as .profile, is all name and has no extension.
std::pair<std::string, std::string> split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), ""};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

bool part_matches(std::string_view pattern, std::string_view part) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    // Whatever follows a star is not looked at, so A*B matches AXY.
    if (pattern[i] == '*') return true;
    if (i >= part.size()) {
      // Trailing '?' also match nothing, as in DOS.
      return std::all_of(pattern.begin() + static_cast<long>(i), pattern.end(),
                         [](char c) { return c == '?' || c == '*'; });
    }
    if (pattern[i] != '?' && util::upper_ascii(pattern[i]) != util::upper_ascii(part[i])) return false;
  }
  // The pattern is used up, so the part must be too: AB does not match ABC.
  return i == part.size();
}

// Gives the positive code; callers negate it where they return handles.
int dos_error_of(int err) {
  switch (err) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    default:
      return dos_error::kAccessDenied;
  }
}

std::pair<std::string_view, std::string_view> split_dos_path(std::string_view path) {
  const auto cut = path.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {"", path};
  // Keep "C:" or "\" or "C:\" as the directory part.
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace

bool dos_name_matches(std::string_view pattern, std::string_view name) {
  // A bare star needs this shortcut: split_name() would give it an empty extension, which matches
  // only names without one.
  if (pattern == "*.*" || pattern == "*") return true;
  const auto [pn, pe] = split_name(pattern);
  const auto [nn, ne] = split_name(name);
  return part_matches(pn, nn) && part_matches(pe, ne);
}

DosFiles::~DosFiles() {
  for (auto& [h, fd] : fds_) ::close(fd);
}

// Takes ownership of fd: it is stored under the lowest free handle, or closed here when handles 5
// to 254 are all in use.
int DosFiles::add(int fd, const std::filesystem::path& host) {
  int handle = 5;
  while (fds_.count(handle)) ++handle;
  if (handle > 254) {
    ::close(fd);
    return -dos_error::kTooManyOpenFiles;
  }
  fds_[handle] = fd;
  hosts_[handle] = host;
  return handle;
}

int DosFiles::create(std::string_view dos_path) {
  if (dos_path.find_first_of("?*") != std::string_view::npos) return -dos_error::kPathNotFound;  // no wildcard names a file
  const auto host = drives_.resolve_for_create(dos_path);
  if (!host) return -dos_error::kPathNotFound;
  std::error_code ec;
  if (fs::is_directory(*host, ec)) return -dos_error::kAccessDenied;
  // A link, device or FIFO at the name (one an unpacked archive left, say)
  // is replaced, never written through.
  const int fd = platform::open_fresh(*host, O_RDWR, 0644);
  if (fd < 0) return -dos_error_of(errno);
  return add(fd, *host);
}

int DosFiles::open(std::string_view dos_path, std::uint8_t mode) {
  const auto host = drives_.resolve_existing(dos_path);
  if (!host) return -dos_error::kFileNotFound;
  std::error_code ec;
  // The host would let a directory be opened for reading, so it is refused beforehand.
  if (fs::is_directory(*host, ec)) return -dos_error::kAccessDenied;
  // The low two bits choose the access: 0 read, 1 write, 2 and 3 both. The other mode bits are
  // ignored.
  const int flags = (mode & 3) == 0 ? O_RDONLY : (mode & 3) == 1 ? O_WRONLY : O_RDWR;
  const int fd = ::open(host->c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -dos_error_of(errno);
  return add(fd, *host);
}

std::uint16_t DosFiles::close(int handle) {
  auto it = fds_.find(handle);
  if (it == fds_.end()) return dos_error::kInvalidHandle;
  const int rc = ::close(it->second);
  // The handle is given up even when the host's close reports an error, as the descriptor must not
  // be closed a second time.
  fds_.erase(it);
  hosts_.erase(handle);
  return rc == 0 ? 0 : dos_error::kAccessDenied;
}

long DosFiles::read(int handle, std::uint8_t* out, std::size_t count) {
  auto it = fds_.find(handle);
  if (it == fds_.end()) return -dos_error::kInvalidHandle;
  std::size_t done = 0;
  // A host read may return less than asked, so it is repeated until count is reached or the file
  // ends. A short result therefore means end of file.
  while (done < count) {
    const auto n = ::read(it->second, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -dos_error::kAccessDenied;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long DosFiles::write(int handle, const std::uint8_t* in, std::size_t count) {
  auto it = fds_.find(handle);
  if (it == fds_.end()) return -dos_error::kInvalidHandle;
  if (count > 0) {
    const off_t at = ::lseek(it->second, 0, SEEK_CUR);
    struct stat st {};
    // At offset 100 in a file of 120 bytes, writing 50 reaches 150 and grows it, while writing 20
    // does not. A failed fstat counts as growing.
    const bool grows = ::fstat(it->second, &st) != 0 || at + static_cast<off_t>(count) > st.st_size;
    // A full disk takes no byte (DOS reports the short count); other
    // failures are access denied.
    if (const int err = drives_.faults().before_write(hosts_[handle], grows)) return err == ENOSPC ? 0 : -dos_error::kAccessDenied;
  }
  std::size_t done = 0;
  const int err = util::write_all(it->second, std::string_view(reinterpret_cast<const char*>(in), count), &done);
  // A disk that fills midway is not an error here: the bytes written so far are returned as a
  // short count.
  if (err && err != ENOSPC) return -dos_error::kAccessDenied;
  return static_cast<long>(done);
}

std::uint16_t DosFiles::remove(std::string_view dos_path) {
  const auto host = drives_.resolve_existing(dos_path);
  if (!host) return dos_error::kFileNotFound;
  std::error_code ec;
  // Looks at the name itself without following a link, so links are refused along with directories
  // and devices.
  const auto st = fs::symlink_status(*host, ec);
  if (ec || !fs::is_regular_file(st)) return dos_error::kAccessDenied;
  if (::unlink(host->c_str()) != 0) return dos_error::kAccessDenied;
  return 0;
}

std::variant<FoundEntry, std::uint16_t> DosFiles::find_first(std::string_view dos_path,
                                                             std::uint8_t mask) const {
  const auto [dir_part, name] = split_dos_path(dos_path);
  if (name.empty()) return std::uint16_t{dos_error::kPathNotFound};
  const auto dir = drives_.resolve_existing(dir_part.empty() ? std::string_view(".") : dir_part);
  if (!dir) return std::uint16_t{dos_error::kPathNotFound};
  std::error_code ec;
  if (!fs::is_directory(*dir, ec)) return std::uint16_t{dos_error::kPathNotFound};
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(*dir, ec)) entries.push_back(e);
  // The host lists entries in no fixed order; sorting makes the first match the same on each run.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& e : entries) {
    const auto host_name = e.path().filename().string();
    if (!dos_name_matches(name, host_name)) continue;
    FoundEntry found;
    const bool is_dir = e.is_directory(ec);
    // Directories are found only when the mask has the directory bit, 10h. Plain files are found
    // whatever the mask says.
    if (is_dir && !(mask & 0x10)) continue;
    if (!is_dir && !e.is_regular_file(ec)) continue;
    found.attribute = is_dir ? 0x10 : 0x20;
    if (!is_dir && ::access(e.path().c_str(), W_OK) != 0) found.attribute |= 0x01;
    // The DOS size field has 32 bits, so a larger file shows as FFFFFFFFh.
    found.size =
        is_dir ? 0 : static_cast<std::uint32_t>(std::min<std::uintmax_t>(e.file_size(ec), 0xFFFFFFFF));
    found.name = util::upper_ascii(host_name);
    return found;
  }
  const bool pattern = name.find_first_of("?*") != std::string_view::npos;
  return static_cast<std::uint16_t>(pattern ? dos_error::kNoMoreFiles : dos_error::kFileNotFound);
}

std::optional<FreeSpace> DosFiles::free_space(int drive, DiskGeometry geometry) const {
  const int number = drive == 0 ? drives_.current_drive() : drive - 1;
  const auto root = drives_.drive_root(number);
  if (!root) return std::nullopt;
  struct statvfs st {};
  if (::statvfs(root->c_str(), &st) != 0) return std::nullopt;
  FreeSpace out;
  out.bytes_per_sector = geometry.bytes_per_sector;
  out.sectors_per_cluster = geometry.sectors_per_cluster;
  // The lower bound of 1 keeps a zero geometry from dividing by zero below.
  const std::uint64_t cluster =
      std::max<std::uint64_t>(1, std::uint64_t{geometry.bytes_per_sector} * geometry.sectors_per_cluster);
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  const std::uint64_t total_bytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
  // Counts are capped to fit 16 bits. With 32 KB clusters, 1 GB free gives 32768 clusters, and
  // anything from 65534 clusters (just under 2 GB) up reads as 65534.
  out.free_clusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(free_bytes / cluster, 0xFFFE));
  out.total_clusters = static_cast<std::uint16_t>(std::min<std::uint64_t>(total_bytes / cluster, 0xFFFE));
  return out;
}

}  // namespace tarsel::machine
