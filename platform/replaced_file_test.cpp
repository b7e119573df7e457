#include "platform/replaced_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

// The pages of `path` in the page cache.
std::size_t cached_pages(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const auto size = static_cast<std::size_t>(fs::file_size(path));
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  ::mincore(map, size, resident.data());
  ::munmap(map, size);
  std::size_t n = 0;
  for (unsigned char r : resident) n += r & 1;
  return n;
}

// A file of `size` bytes, on the disk and in the page cache.
void write_synced(const fs::path& path, std::size_t size) {
  testing::write_file(path, std::string(size, 'x'));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ::fsync(fd);
  ::close(fd);
}

TEST(ReplacedFile, ALargeFileLeavesThePageCacheAndKeepsItsBytes) {
  testing::TempDir dir;
  // A file system that keeps a file's pages when asked to drop them (one in
  // memory, say) has nothing to show here.
  const fs::path control = dir / "CONTROL";
  write_synced(control, ReplacedFile::kLeastSize);
  const int fd = ::open(control.c_str(), O_RDONLY | O_CLOEXEC);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  if (cached_pages(control) != 0) GTEST_SKIP() << "the file system keeps its pages";
  const fs::path old = dir / "DATABASE.COL";
  write_synced(old, ReplacedFile::kLeastSize);
  if (cached_pages(old) == 0) GTEST_SKIP() << "the file is not cached";
  {
    const ReplacedFile replaced(old);
    EXPECT_TRUE(replaced.releasing());
  }
  EXPECT_EQ(cached_pages(old), 0u);
  EXPECT_EQ(testing::read_file(old), std::string(ReplacedFile::kLeastSize, 'x'));
}

TEST(ReplacedFile, SmallFilesLinksAndFilesWithOtherNamesAreLeftAlone) {
  testing::TempDir dir;
  write_synced(dir / "SMALL.COL", 4096);
  write_synced(dir / "LINKED.COL", ReplacedFile::kLeastSize);
  fs::create_hard_link(dir / "LINKED.COL", dir / "OTHER.NAME");
  write_synced(dir / "LARGE.COL", ReplacedFile::kLeastSize);
  fs::create_symlink(dir / "LARGE.COL", dir / "SYMLINK.COL");
  ASSERT_EQ(::mkfifo((dir / "FIFO.COL").c_str(), 0600), 0);
  for (const char* name : {"SMALL.COL", "LINKED.COL", "SYMLINK.COL", "FIFO.COL", "MISSING.COL"}) {
    const ReplacedFile replaced(dir / name);
    EXPECT_FALSE(replaced.releasing()) << name;
  }
}

// A FIFO planted at the name of a report is never opened: a writer waiting
// at its other end would be let go (and a device could act on the open).
TEST(ReplacedFile, AFifoAtTheNameIsNeverOpened) {
  testing::TempDir dir;
  const fs::path fifo = dir / "TYPELIST.TXT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
    ::_exit(fd >= 0 ? 0 : 1);
  }
  // The writer waits in its open before the FIFO is looked at.
  const std::string syscall = "/proc/" + std::to_string(writer) + "/syscall";
  for (int i = 0; i < 400 && testing::read_file(syscall).rfind(std::to_string(SYS_openat) + " ", 0) != 0; ++i)
    ::usleep(5000);
  { const ReplacedFile replaced(fifo); }
  bool let_go = false;
  for (int i = 0; i < 20 && !let_go; ++i) {
    ::usleep(10000);
    let_go = ::waitpid(writer, nullptr, WNOHANG) == writer;
  }
  EXPECT_FALSE(let_go) << "the FIFO was opened";
  if (!let_go) {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
  }
}

}  // namespace
}  // namespace tarsel::platform
