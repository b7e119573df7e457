// Fuzzes the index file reader: the input is an index file image, written to
// a scratch file and read. An index that is accepted is then walked: every
// key and record number, a seek for a prefix of each key, and the position
// of every record number it names and of a few it does not.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/index/index_file.h"
#include "tests/support/temp_dir.h"

namespace {

void walk(const tarsel::tables::IndexFile& index) {
  const std::size_t n = index.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view key = index.key(i);
    const std::size_t found = index.lower_bound(key.substr(0, key.size() / 2 + 1));
    if (found < n) (void)index.key_starts_with(found, key.substr(0, 1));
    (void)index.position_of(index.recno(i));
  }
  for (std::uint32_t recno : {0u, 1u, static_cast<std::uint32_t>(n + 1), 0xFFFFFFFFu})
    (void)index.position_of(recno);
  (void)index.lower_bound("");
  (void)index.lower_bound(std::string(index.key_width() + 3, '\xFF'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarsel::testing::TempDir dir;
  dir.write("FUZZ.NTX", std::string_view(reinterpret_cast<const char*>(data), size));
  tarsel::tables::IndexFile index;
  if (tarsel::tables::IndexFile::read(dir / "FUZZ.NTX", index, std::uint64_t{1} << 32).ok()) walk(index);
  return 0;
}
