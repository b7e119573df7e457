/*
 * Gives a test a directory of its own that is removed along with the object, and helpers to fill
 * and inspect directories. TempDir's read and write go through the free functions, which handle
 * raw bytes and throw on failure. The fixture catalogue is copied out so that a test can change
 * the copy and leave the fixtures as they are.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarsel::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarsel-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` then holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view bytes) const { write_file(*this / name, bytes); }
std::string TempDir::read(std::string_view name) const { return read_file(*this / name); }

std::filesystem::path fixtures_dir() { return TARSEL_FIXTURES; }

void copy_fixture_catalogue(const std::filesystem::path& dir, bool with_morerecs) {
  const auto src = fixtures_dir() / "catalogue";
  for (const char* name : {"TARSEL.DBF", "TARSEL.DBT", "DBTYPES.DBF", "DBTYPES.DBT"})
    std::filesystem::copy_file(src / name, dir / name, std::filesystem::copy_options::overwrite_existing);
  if (with_morerecs)
    for (const char* name : {"MORERECS.DBF", "MORERECS.DBT"})
      std::filesystem::copy_file(src / name, dir / name, std::filesystem::copy_options::overwrite_existing);
  // A copy can take over a fixture's read-only mode, so the owner's write bit is added, here to
  // every entry in `dir`.
  for (auto& entry : std::filesystem::directory_iterator(dir))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one check covers it.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory iteration has no specified order; sorting lets tests compare the list directly.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tarsel::testing
