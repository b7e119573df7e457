#pragma once
// The host's unpacking program and the bounds of what it may unpack.
//
// Archives are unpacked by the host's Info-ZIP `unzip`: the program that
// TARSEL_UNZIP names, else `unzip` found by the one PATH search
// (platform/program_search.h: absolute directories only). A program on a catalogue disc or in the program
// directory is never run, whatever name a command gives it.
//
// Before an archive is unpacked its listing (`unzip -Zt`) gives the total
// size of its files; an archive larger than the unpacking limit, or than
// the free space of the work directory's file system less a margin, is not
// unpacked. The limit is 1 GiB unless TARSEL_UNPACK_LIMIT gives another
// (bytes, or a number followed by K, M or G).
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/drives.h"

namespace tarsel::platform {

inline constexpr const char* kUnzipVariable = "TARSEL_UNZIP";
inline constexpr const char* kUnpackLimitVariable = "TARSEL_UNPACK_LIMIT";
inline constexpr std::uint64_t kDefaultUnpackLimit = std::uint64_t{1} << 30;
// Kept free on the work directory's file system after an unpacking.
inline constexpr std::uint64_t kFreeSpaceMargin = std::uint64_t{64} << 20;

// Whether a command word names the unpacking program: "unzip" in any case,
// with or without ".COM" or ".EXE", after any drive and directory.
bool names_unzip(std::string_view word);

std::optional<std::filesystem::path> find_host_unzip(const EnvLookup& env);

std::uint64_t unpack_limit(const EnvLookup& env);

// The total unpacked size of the archive's files as its listing gives it
// (0 for an archive without files); nullopt when the listing cannot be
// read (not an archive, a damaged one).
std::optional<std::uint64_t> listed_unpacked_size(const std::filesystem::path& unzip,
                                                  const std::filesystem::path& archive);

// Free bytes on the file system of `dir`, nullopt when unknown.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& dir);

// Whether `size` bytes may be unpacked into `dir`: within the limit and
// within the free space less the margin.
bool fits_unpacking(std::uint64_t size, std::uint64_t limit, const std::filesystem::path& dir);

}  // namespace tarsel::platform
