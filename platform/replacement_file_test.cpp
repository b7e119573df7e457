/*
 * Drives a ReplacementFile through create, write and commit in a temporary directory and then
 * lists or reads that directory, so the outcome is judged by what is on disk as well as by return
 * values. Bytes gather in a temporary beside the target, and the commit moves them to its name.
 * Destroying the object without a commit drops the temporary and leaves the target as it was.
 */
#include "platform/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "tests/support/planted_names.h"
#include "tests/support/temp_dir.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;
using Step = ReplacementFile::Step;

using testing::names_in;

TEST(ReplacementFile, TakesTheTargetsPlaceOnlyAtTheCommit) {
  const testing::TempDir dir;
  dir.write("OUT.TXT", "old");
  ReplacementFile file;
  ASSERT_FALSE(file.create(dir / "OUT.TXT", nullptr));
  EXPECT_EQ(file.write("new "), 0);
  EXPECT_EQ(file.write("bytes"), 0);
  // The count adds up over calls: 4 bytes of "new " and 5 of "bytes" make 9.
  EXPECT_EQ(file.written(), 9u);
  EXPECT_EQ(dir.read("OUT.TXT"), "old");
  EXPECT_EQ(names_in(dir.path()).size(), 2u) << "the temporary stands beside the target";
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(dir.read("OUT.TXT"), "new bytes");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.TXT"});
  EXPECT_TRUE(testing::own_plain_file(dir / "OUT.TXT"));
}

TEST(ReplacementFile, AFailedWriteOrAnAbandonedFileLeavesTheOldFileWholeAndNoTemporary) {
  for (const bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "abandoned" : "failed write");
    const testing::TempDir dir;
    dir.write("OUT.TXT", "old");
    FileFaults faults;
    // With 1 as the last argument the first write still succeeds and the second gets EIO, so the
    // failure meets a temporary that already holds data. The abandoned case stops after one write
    // and never reaches the fault.
    faults.fail_writes(EIO, "OUT.TXT", 1);
    {
      ReplacementFile file;
      ASSERT_FALSE(file.create(dir / "OUT.TXT", &faults));
      EXPECT_EQ(file.write("first"), 0);
      if (!abandoned) {
        EXPECT_EQ(file.write("second"), EIO);
      }
    }  // destroyed without a commit
    EXPECT_EQ(dir.read("OUT.TXT"), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.TXT"});
  }
}

TEST(ReplacementFile, ADirectoryAtTheNameCannotBeReplacedAndAReadOnlyFileIsRefusedAsACreate) {
  const testing::TempDir dir;
  fs::create_directory(dir / "DIR.TXT");
  ReplacementFile file;
  const ReplacementFile::Failure directory = file.create(dir / "DIR.TXT", nullptr);
  EXPECT_EQ(directory.error, EISDIR);
  // The failure comes from create, before any byte is written, yet its step is kRename, which
  // selects the "cannot replace" wording below.
  EXPECT_EQ(directory.step, Step::kRename);
  EXPECT_EQ(replacement_failure("DIR.TXT", dir / "DIR.TXT", directory).host_reason(),
            "cannot replace " + (dir / "DIR.TXT").string() + ": Is a directory");
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; the unprivileged run checks the rest";
  dir.write("RO.TXT", "kept");
  fs::permissions(dir / "RO.TXT", fs::perms::owner_read);
  const ReplacementFile::Failure read_only = file.create(dir / "RO.TXT", nullptr);
  EXPECT_EQ(read_only.error, EACCES);
  EXPECT_EQ(read_only.step, Step::kCreate);
  EXPECT_EQ(dir.read("RO.TXT"), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"DIR.TXT", "RO.TXT"}));
}

TEST(ReplacementFile, RoomReservedAndNotUsedIsGivenBackAtTheCommit) {
  const testing::TempDir dir;
  ReplacementFile file;
  ASSERT_FALSE(file.create(dir / "BIG.COL", nullptr, 0600));
  // 64 MiB are reserved but only 4096 bytes written, so nearly all of the room is surplus.
  file.reserve(std::uint64_t{64} << 20);
  EXPECT_EQ(file.write(std::string(4096, 'x')), 0);
  EXPECT_FALSE(file.commit());
  struct stat st {};
  ASSERT_EQ(::stat((dir / "BIG.COL").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4096);
  // The size alone would not reveal surplus blocks, since a file can own space past its end.
  // st_blocks counts units of 512 bytes.
  EXPECT_LT(st.st_blocks * 512, std::int64_t{1} << 20) << "the reserved room stays taken";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace tarsel::platform
