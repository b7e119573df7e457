/*
 * Runs both write loops on real descriptors: a temporary file for complete writes, then a full
 * device and a read-only descriptor for the errors.
 */
#include "util/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarsel::util {
namespace {

TEST(WriteAllTest, WritesEveryByteAndSaysHowMany) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "out").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string bytes(1 << 20, 'x');
  std::size_t written = 0;
  EXPECT_EQ(write_all(fd, bytes, &written), 0);
  EXPECT_EQ(written, bytes.size());
  // The file position is at the end by now, yet these bytes must replace those at 3 and 4, leaving
  // the size unchanged.
  EXPECT_EQ(write_all_at(fd, "ab", 3), 0);
  ::close(fd);
  EXPECT_EQ(dir.read("out"), "xxxab" + std::string((1 << 20) - 5, 'x'));
}

TEST(WriteAllTest, GivesTheErrorOfTheFailedWrite) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  // Starting at 7 shows that the failing call itself stores the 0.
  std::size_t written = 7;
  EXPECT_EQ(write_all(fd, "abc", &written), ENOSPC);
  EXPECT_EQ(written, 0u);
  ::close(fd);
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Writing to a descriptor opened for reading fails with EBADF; this call also covers leaving out
  // the count.
  EXPECT_EQ(write_all(read_only, "abc"), EBADF);
  EXPECT_EQ(write_all_at(read_only, "abc", 0), EBADF);
  ::close(read_only);
}

}  // namespace
}  // namespace tarsel::util
