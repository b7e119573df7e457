#include "services/tables/dbf_mapped_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

// A table file that a disc names through a link, or that has a second name,
// may stand for any file of the user's: it is read, but never written.
TEST(MappedFileTest, ATableReachedThroughALinkOrASecondNameIsReadOnly) {
  testing::TempDir dir;
  dir.write("LINKED", "a file of the user's");
  dir.write("SECOND", "another file of the user's");
  ASSERT_EQ(symlink((dir / "LINKED").c_str(), (dir / "LINKED.DBF").c_str()), 0);
  ASSERT_EQ(link((dir / "SECOND").c_str(), (dir / "SECOND.DBF").c_str()), 0);
  dir.write("OWN.DBF", "a table of its own");

  struct Case {
    const char* name;
    bool writable;
  };
  for (const Case& c : {Case{"LINKED.DBF", false}, Case{"SECOND.DBF", false}, Case{"OWN.DBF", true}}) {
    MappedFile file;
    ASSERT_TRUE(file.open(dir / c.name).ok()) << c.name;
    EXPECT_EQ(file.writable(), c.writable) << c.name;
    EXPECT_FALSE(file.bytes().empty()) << c.name;
  }
}

// A thread's own descriptor reads the file that was opened, not whatever
// file has taken its name since; it is closed with its holder.
TEST(MappedFileTest, AnOwnDescriptorReadsTheOpenFileNotItsName) {
  testing::TempDir dir;
  dir.write("CAT.DBF", "the file that was opened");
  MappedFile file;
  ASSERT_TRUE(file.open(dir / "CAT.DBF").ok());
  std::filesystem::rename(dir / "CAT.DBF", dir / "OLD.DBF");
  dir.write("CAT.DBF", "another file, at its name");
  int fd = -1;
  {
    const OwnDescriptor own(file);
    fd = own.get();
    ASSERT_GE(fd, 0);
    std::string bytes(24, '\0');
    ASSERT_TRUE(file.read_at(0, bytes, own.get()).ok());
    EXPECT_EQ(bytes, "the file that was opened");
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "closed with its holder";
}

}  // namespace
}  // namespace tarsel::tables
