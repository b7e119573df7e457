#include "services/tables/dbf_mapped_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tarsel::tables {
namespace {

// A pass over more than the resident budget lets the map's pages go; what
// is read afterwards, before and after that point, is still the file.
TEST(MappedFileTest, PagesLetGoAfterTheResidentBudgetStillReadTheFile) {
  testing::TempDir dir;
  constexpr std::size_t kChunk = 1 << 20;
  const std::size_t chunks = MappedFile::kResidentBudget / kChunk + 3;
  std::string bytes(chunks * kChunk, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i / 4096 + i) % 26);
  dir.write("BIG.DBT", bytes);

  MappedFile file;
  ASSERT_TRUE(file.open(dir / "BIG.DBT").ok());
  for (std::size_t c = 0; c < chunks; ++c) {
    ASSERT_EQ(file.bytes().substr(c * kChunk, kChunk), std::string_view(bytes).substr(c * kChunk, kChunk))
        << "chunk " << c;
    file.note_read(kChunk);
  }
  EXPECT_EQ(file.bytes().substr(0, kChunk), std::string_view(bytes).substr(0, kChunk));
  EXPECT_EQ(file.bytes().substr(bytes.size() - 10), std::string_view(bytes).substr(bytes.size() - 10));
}

}  // namespace
}  // namespace tarsel::tables
