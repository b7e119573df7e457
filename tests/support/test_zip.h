#pragma once
// Zip archives for tests, made by the host's zip program from named
// contents ("DIR/NAME" puts a file into a subdirectory of the archive).
// `staging` is a scratch directory, emptied before and removed after.
#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::testing {

// Throws std::runtime_error when zip fails.
void write_zip(const std::filesystem::path& zip, const std::map<std::string, std::string>& files,
               const std::filesystem::path& staging);

// An entry of an archive made through Python's zipfile, which writes what
// an archive from outside may hold and the zip program will not make from
// a directory: links to any target, directories and files with any
// permission bits (mode 000 included), names of any characters.
struct ZipEntry {
  enum class Kind { kFile, kDirectory, kLink };
  std::string name;  // as stored (UTF-8); a directory's name ends in '/'
  Kind kind = Kind::kFile;
  std::string bytes;  // a file's content, a link's target
  unsigned mode = 0644;
  // The size the archive's headers give for a file, when they are to lie
  // about it (the unpacking program writes what the data holds).
  std::optional<std::uint32_t> listed_size{};
};
ZipEntry zip_file(std::string name, std::string bytes, unsigned mode = 0644);
ZipEntry zip_directory(std::string name, unsigned mode = 0755);
ZipEntry zip_link(std::string name, std::string target);

// Throws std::runtime_error when Python fails.
void write_zip_entries(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries,
                       const std::filesystem::path& staging);

}  // namespace tarsel::testing
