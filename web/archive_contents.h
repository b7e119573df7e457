#pragma once
// A product's archive as the web shows it: found only through the
// product's CATNAME (a plain file name, as the archive viewer takes it) in
// the archive directory, listed by the host's Info-ZIP (`unzip -ZT`)
// without unpacking it, and one member read by its place in that listing
// (`unzip -p`, its name passed as a pattern that matches only itself).
// Nothing is unpacked: the unpacking program runs in a private temporary
// directory, removed after each use, and writes only to a pipe; the
// archive is opened here, never through a link, and handed to it as an
// open file. Every run is bounded in bytes and in time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/tables/date.h"

namespace tarsel::web {

struct ArchiveMember {
  std::string name;  // as the listing gives it (bytes of the archive)
  std::uint64_t size = 0;
  tables::Date date;
  bool directory = false;
};

struct ArchiveLimits {
  std::size_t listing_bytes = std::size_t{4} << 20;
  std::size_t member_bytes = std::size_t{64} << 20;  // sent of one member
  std::size_t shown_bytes = std::size_t{4} << 20;    // shown as text of one member
  int concurrent_reads = 4;
  std::chrono::milliseconds time{10'000};
};

class ArchiveShelf {
 public:
  ArchiveShelf(std::filesystem::path unzip, std::filesystem::path archives_dir, ArchiveLimits limits)
      : unzip_(std::move(unzip)), dir_(std::move(archives_dir)), limits_(limits) {}

  const ArchiveLimits& limits() const { return limits_; }
  // The archive of a CATNAME: "NAME.ZIP" (or "name.zip") in the archive
  // directory; nullopt when the name is no plain file name or there is no
  // such plain file.
  std::optional<std::filesystem::path> archive_of(std::string_view catname) const;
  // nullopt when the listing cannot be read (not an archive, damaged, too
  // long, too slow).
  std::optional<std::vector<ArchiveMember>> list(const std::filesystem::path& archive) const;
  // At most `limit` bytes of a member; `cut` tells that it holds more.
  // nullopt when it cannot be read.
  std::optional<std::string> member(const std::filesystem::path& archive, const ArchiveMember& m,
                                    std::size_t limit, bool& cut) const;

 private:
  std::filesystem::path unzip_;
  std::filesystem::path dir_;
  ArchiveLimits limits_;
};

// The pattern by which `unzip` finds exactly the member of this name: each
// of its wildcard and escape characters and a leading '-' escaped.
std::string member_pattern(std::string_view name);
// A file name to send a member under: its last part, with every character
// but letters, digits, '.', '-' and '_' as '_'.
std::string download_name(std::string_view member_name);
// The members of an `unzip -ZT` listing; nullopt when it does not hold
// the entries its header counts.
std::optional<std::vector<ArchiveMember>> parse_listing(std::string_view listing);

}  // namespace tarsel::web
