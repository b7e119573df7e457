#pragma once
// The file side of the model's DOS: handles 5 and up over host files, find
// first and free space, every DOS path resolved through the drive layer.
// Errors are DOS error codes (2 file not found, 3 path not found, 4 too
// many open files, 5 access denied, 6 invalid handle, 12h no more files).
// Find-first that finds nothing answers 2 for a plain name and 12h for a
// pattern with wildcards, as DOS tells a missing file from a search that
// ran out.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/drives.h"

namespace tarsel::machine {

struct FoundEntry {
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
  std::string name;  // upper case 8.3 form as DOS shows it, else the host name
};

// The cluster layout the drives report through function 36h.
struct DiskGeometry {
  std::uint16_t bytes_per_sector = 512;
  std::uint16_t sectors_per_cluster = 64;  // 32 KB clusters
};

struct FreeSpace {
  std::uint16_t sectors_per_cluster = 0, free_clusters = 0, bytes_per_sector = 0, total_clusters = 0;
};

class DosFiles {
 public:
  explicit DosFiles(platform::Drives& drives) : drives_(drives) {}
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Results: a handle, or a negative DOS error code.
  int create(std::string_view dos_path);
  int open(std::string_view dos_path, std::uint8_t mode);
  std::uint16_t close(int handle);  // 0 or an error code
  // Bytes moved, or a negative error code.
  long read(int handle, std::uint8_t* out, std::size_t count);
  long write(int handle, const std::uint8_t* in, std::size_t count);
  std::uint16_t remove(std::string_view dos_path);
  // The first entry that matches (wildcards ? and * allowed in the last
  // component), or the error code.
  std::variant<FoundEntry, std::uint16_t> find_first(std::string_view dos_path, std::uint8_t mask) const;
  // Drive numbers: 0 default, 1 A, ...; nullopt for an invalid drive.
  std::optional<FreeSpace> free_space(int drive, DiskGeometry geometry) const;

 private:
  platform::Drives& drives_;
  std::map<int, int> fds_;                      // DOS handle -> host descriptor
  std::map<int, std::filesystem::path> hosts_;  // DOS handle -> host file, for injected write failures
  int add(int fd, const std::filesystem::path& host);
};

// DOS name matching of one component: '?' any one character, '*' the rest
// of the name or extension part; case-insensitive.
bool dos_name_matches(std::string_view pattern, std::string_view name);

}  // namespace tarsel::machine
