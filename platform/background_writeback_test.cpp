/*
 * Drives BackgroundWriteback on real files in the order a writer needs: follow() the open
 * descriptor, report growing totals with written(), then stop() before the file is synced or
 * closed. The tests check how many stretches were asked for and, for the large file, the bytes on
 * disk.
 */
#include "platform/background_writeback.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

// Writes `pieces` megabytes through `writeback`, each piece a different
// byte, and returns the file's bytes as they were meant to be.
std::string write_pieces(BackgroundWriteback& writeback, int fd, int pieces) {
  std::string expected;
  std::uint64_t handed = 0;
  for (int i = 0; i < pieces; ++i) {
    const std::string piece(1 << 20, static_cast<char>('a' + i % 26));
    EXPECT_EQ(::write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    handed += piece.size();
    // written() takes the total from the start of the file: 3145728 after the third piece, not
    // 1048576.
    writeback.written(handed);
    expected += piece;
  }
  return expected;
}

TEST(BackgroundWriteback, LargeFileIsAskedForInStretchesAndWrittenWhole) {
  const testing::TempDir dir;
  const int fd = ::open((dir / "BIG").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  BackgroundWriteback writeback;
  writeback.follow(fd);
  // With 16 MB stretches this is 49 pieces: three whole stretches and one megabyte over, hence at
  // most three requests. How many are made before stop() depends on the thread's timing.
  const int pieces = static_cast<int>(3 * BackgroundWriteback::kStretch / (1 << 20)) + 1;
  const std::string expected = write_pieces(writeback, fd, pieces);
  writeback.stop();
  EXPECT_GE(writeback.requests(), 1u);
  EXPECT_LE(writeback.requests(), 3u);
  EXPECT_EQ(::fsync(fd), 0);
  ::close(fd);
  EXPECT_TRUE(testing::read_file(dir / "BIG") == expected);
}

TEST(BackgroundWriteback, SmallFileNeverStartsTheThreadAndStopsTwice) {
  const testing::TempDir dir;
  const int fd = ::open((dir / "SMALL").c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  BackgroundWriteback writeback;
  writeback.follow(fd);
  write_pieces(writeback, fd, 2);
  writeback.stop();
  writeback.stop();
  EXPECT_EQ(writeback.requests(), 0u);
  ::close(fd);
}

TEST(BackgroundWriteback, NothingIsAskedForWhenNoFileIsFollowed) {
  BackgroundWriteback writeback;
  // This reports 64 MB, but next_stretch_ starts at kNever and no follow() has been called.
  writeback.written(4 * BackgroundWriteback::kStretch);
  writeback.stop();
  EXPECT_EQ(writeback.requests(), 0u);
}

}  // namespace
}  // namespace tarsel::platform
