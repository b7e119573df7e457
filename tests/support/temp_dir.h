#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes out of scope.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The project's committed test data (tests/fixtures).
std::filesystem::path fixtures_dir();
// Copies the fixture catalogue (TARSEL, DBTYPES, MORERECS tables) into `dir`.
void copy_fixture_catalogue(const std::filesystem::path& dir, bool with_morerecs = false);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The names of the entries of `dir`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace tarsel::testing
