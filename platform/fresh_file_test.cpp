/*
 * Checks what open_fresh, written_through and create_temporary_beside do with names that are
 * already taken. Each test works in temporary directories of its own and reads the results back
 * from the disk. Descriptors that open_fresh should grant go through one helper that writes and
 * closes them before the contents are compared.
 */
#include "platform/fresh_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/planted_names.h"
#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

// A failed ASSERT returns from this helper only, so the calling test runs on to its own checks.
void write_and_close(int fd, std::string_view bytes) {
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(FreshFile, PlantedNameIsReplacedNeverWrittenThrough) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    const testing::TempDir dir, outside;
    testing::plant(kind, dir / "OUT.TXT", outside / "VICTIM");
    // Shows that the plant took hold; the same question must be answered with false once the file
    // has been replaced.
    EXPECT_TRUE(written_through(dir / "OUT.TXT"));
    write_and_close(open_fresh(dir / "OUT.TXT", O_WRONLY, 0644), "mine");
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "VICTIM"));
    EXPECT_TRUE(testing::own_plain_file(dir / "OUT.TXT"));
    EXPECT_EQ(testing::read_file(dir / "OUT.TXT"), "mine");
    EXPECT_FALSE(written_through(dir / "OUT.TXT"));
  }
}

TEST(FreshFile, PlainFileIsTruncatedReadOnlyOneAndDirectoryRefused) {
  const testing::TempDir dir;
  testing::write_file(dir / "OLD.TXT", "old and longer");
  // Without truncation the 14 old bytes would read "new and longer" afterwards.
  write_and_close(open_fresh(dir / "OLD.TXT", O_WRONLY, 0644), "new");
  EXPECT_EQ(testing::read_file(dir / "OLD.TXT"), "new");
  fs::create_directory(dir / "SUB");
  EXPECT_EQ(open_fresh(dir / "SUB", O_WRONLY, 0644), -1);
  // errno is compared right after the refused open, before another system call can change it.
  EXPECT_EQ(errno, EISDIR);
  // Root may write a file whatever its permission bits say, so this refusal can only be seen as
  // another user.
  if (::geteuid() != 0) {
    testing::write_file(dir / "RO.TXT", "keep");
    fs::permissions(dir / "RO.TXT", fs::perms::owner_read);
    EXPECT_EQ(open_fresh(dir / "RO.TXT", O_WRONLY, 0644), -1);
    EXPECT_EQ(testing::read_file(dir / "RO.TXT"), "keep");
  }
}

TEST(FreshFile, TemporariesAreExclusiveAndBesideTheTarget) {
  const testing::TempDir dir;
  std::string first, second;
  const int a = create_temporary_beside(dir / "REPORT.TXT", first, 0644);
  // The first temporary still exists here, so an exclusive create has to settle on another name.
  const int b = create_temporary_beside(dir / "REPORT.TXT", second, 0644);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), dir.path());
  EXPECT_TRUE(fs::path(first).filename().string().starts_with(".REPORT.TXT."));
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace tarsel::platform
