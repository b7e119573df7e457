/*
 * Checks opening and emptying the work directory against real temporary directories. A second
 * directory, `outside`, serves as the target of planted links, so a followed link would show up as
 * a change there. The first test puts a link, a plain file and a real directory at the name in
 * turn; the second fills the opened directory, empties it and compares `outside` with a listing
 * taken beforehand.
 */
#include "archive/work_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace tarsel::archive {
namespace {

namespace fs = std::filesystem;

// Every entry below `root` (links not followed), as relative names.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it)
    out.push_back(it->path().lexically_relative(root).string());
  // Directory iteration has no fixed order, so the names are sorted to make two listings
  // comparable with ==.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WorkDirectory, MadeWithOwnerOnlyPermissionsAndRefusedWhenTheNameIsNoDirectory) {
  const testing::TempDir dir, outside;
  {
    const auto work = WorkDirectory::open(dir.path());
    ASSERT_TRUE(work);
    EXPECT_EQ(work->path(), dir / "$.TMP");
    EXPECT_EQ(fs::status(dir / "$.TMP").permissions(), fs::perms::owner_all);
    EXPECT_TRUE(work->is(dir / "$.TMP"));
    EXPECT_FALSE(work->is(dir.path()));
  }
  // Clears the name for the next case; for a link, fs::remove takes away the link itself and not
  // its target.
  fs::remove(dir / "$.TMP");
  fs::create_directory_symlink(outside.path(), dir / "$.TMP");
  EXPECT_FALSE(WorkDirectory::open(dir.path())) << "a link to another directory";
  fs::remove(dir / "$.TMP");
  testing::write_file(dir / "$.TMP", "a file");
  EXPECT_FALSE(WorkDirectory::open(dir.path())) << "a plain file";
  fs::remove(dir / "$.TMP");
  fs::create_directory(dir / "$.TMP");
  fs::create_directory_symlink(outside.path(), dir / "$.tmp");
  const auto work = WorkDirectory::open(dir.path());
  ASSERT_TRUE(work) << "the exact name is the one used";
  EXPECT_FALSE(work->is(dir / "$.tmp"));
}

// Files, links to places outside, sub-directories without any permission
// and a tree deeper than a path can name: all go, and nothing a link names
// is touched.
TEST(WorkDirectory, EmptyOutRemovesEverythingWithoutFollowingLinks) {
  const testing::TempDir dir, outside;
  testing::write_file(outside / "KEEP.TXT", "outside");
  fs::create_directory(outside / "SUB");
  testing::write_file(outside / "SUB" / "KEEP.TXT", "outside too");
  const auto work = WorkDirectory::open(dir.path());
  ASSERT_TRUE(work);
  const fs::path w = work->path();
  testing::write_file(w / "A.TXT", "a");
  fs::create_symlink(outside / "KEEP.TXT", w / "FILELINK");
  fs::create_directory_symlink(outside.path(), w / "DIRLINK");
  // INNER loses its permissions before its parent does: once the parent has mode 0, an ordinary
  // user can no longer reach INNER by path.
  for (int i = 0; i < 20; ++i) {
    const fs::path locked = w / ("LOCKED" + std::to_string(i));
    fs::create_directories(locked / "INNER");
    testing::write_file(locked / "INNER" / "F.TXT", "f");
    fs::create_directory_symlink(outside.path(), locked / "LINK");
    ::chmod((locked / "INNER").c_str(), 0);
    ::chmod(locked.c_str(), 0);
  }
  // Deeper than a path can name (PATH_MAX), so made one level at a time.
  int fd = ::open(w.c_str(), O_RDONLY | O_DIRECTORY);
  // 30 levels of 200 characters plus a slash each come to 6030 bytes, beyond Linux's PATH_MAX of
  // 4096.
  const std::string level(200, 'd');
  for (int i = 0; i < 30 && fd >= 0; ++i) {
    ::mkdirat(fd, level.c_str(), 0755);
    const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  // A level that could not be made or opened leaves fd at -1, which ends the loop early and is
  // caught here.
  ASSERT_GE(fd, 0);
  ::close(::openat(fd, "BOTTOM.TXT", O_WRONLY | O_CREAT, 0644));
  ::close(fd);
  const auto outside_before = tree(outside.path());
  EXPECT_TRUE(work->empty_out());
  EXPECT_TRUE(fs::is_empty(w));
  EXPECT_EQ(tree(outside.path()), outside_before);
  EXPECT_EQ(testing::read_file(outside / "SUB" / "KEEP.TXT"), "outside too");
}

}  // namespace
}  // namespace tarsel::archive
