/*
 * Takes a Printer through its set-ups: no printer, a file, a print command, and lpr found on the
 * PATH. They are chosen by handing from_environment() a made-up environment. The commands are real
 * shell commands that leave what they received in a temporary directory, so a test writes a job,
 * closes it with end_job() and then compares that output with the bytes written.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/fake_environment.h"

namespace tarsel::platform {
namespace {

namespace fs = std::filesystem;

using testing::env_of;

const std::string kBytes("line 1\r\n\x1a\0 end", 15);

TEST(Printer, WithoutAnyPrinterEveryWriteIsNotReady) {
  testing::TempDir empty_path;
  EXPECT_FALSE(Printer().available());
  EXPECT_EQ(Printer().write("x").kind(), Status::Kind::kNotReady);
  // PATH names an empty directory because an unset one would search the system directories, where
  // the host may have an lpr.
  Printer p = Printer::from_environment(env_of({{"PATH", empty_path.path().string()}}));
  EXPECT_FALSE(p.available());
  EXPECT_EQ(p.write("x").kind(), Status::Kind::kNotReady);
  EXPECT_TRUE(p.end_job().ok());
  // The reason the program ends with says how to give it a printer.
  for (const char* how : {"lpr", "TARSEL_PRN_FILE", "TARSEL_PRN_COMMAND"})
    EXPECT_NE(p.not_ready_text().find(how), std::string::npos) << how;
}

TEST(Printer, FileReceivesTheBytesAppendedUnchanged) {
  testing::TempDir dir;
  dir.write("prn.out", "before|");
  // The command "false" would fail the job, so a successful end_job() also shows that the file
  // wins when both are set.
  Printer p = Printer::from_environment(
      env_of({{"TARSEL_PRN_FILE", (dir / "prn.out").string()}, {"TARSEL_PRN_COMMAND", "false"}}));
  ASSERT_TRUE(p.write(kBytes).ok());
  ASSERT_TRUE(p.write("+").ok());
  EXPECT_TRUE(p.end_job().ok());
  EXPECT_EQ(dir.read("prn.out"), "before|" + kBytes + "+");
}

TEST(Printer, FileThatCannotBeWrittenIsNotReady) {
  Printer p = Printer::from_environment(env_of({{"TARSEL_PRN_FILE", "/nonexistent-dir/prn.out"}}));
  EXPECT_EQ(p.write("x").kind(), Status::Kind::kNotReady);
  EXPECT_EQ(p.not_ready_text(), "printer not ready");
}

TEST(Printer, CommandReceivesOneJobPerEndJob) {
  testing::TempDir dir;
  const std::string out = (dir / "jobs").string();
  Printer p = Printer::from_environment(
      env_of({{"TARSEL_PRN_COMMAND", "cat >> '" + out + "'; echo >> '" + out + "' ==="}}));
  // Two writes before one end_job() must reach the command as one job: a run for each write would
  // put a "===" after the first 5 bytes.
  ASSERT_TRUE(p.write(kBytes.substr(0, 5)).ok());
  ASSERT_TRUE(p.write(kBytes.substr(5)).ok());
  ASSERT_TRUE(p.end_job().ok());
  ASSERT_TRUE(p.write("second").ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(dir.read("jobs"), kBytes + "===\nsecond===\n");
}

// No name appears in the spool directory (TMPDIR, often the shared /tmp)
// while a job is spooled and printed: a file made there just before a
// child starts would tell another user when.
TEST(Printer, AJobLeavesNoNameInTheSpoolDirectory) {
  testing::TempDir dir;
  fs::create_directory(dir / "spool");
  const int probe = ::open((dir / "spool").c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system of " << dir.path() << " has no unnamed files";
  ::close(probe);
  // Non-blocking, so that the read at the end returns -1 at once when no name was created, instead
  // of waiting for an event.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "spool").c_str(), IN_CREATE), 0);
  const std::string out = (dir / "job").string();
  Printer p = Printer::from_environment(
      env_of({{"TMPDIR", (dir / "spool").string()}, {"TARSEL_PRN_COMMAND", "cat > '" + out + "'"}}));
  ASSERT_TRUE(p.write(kBytes).ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(dir.read("job"), kBytes);
  char events[4096];
  EXPECT_LE(::read(watch, events, sizeof events), 0) << "a name was created in the spool directory";
  ::close(watch);
}

TEST(Printer, FailingCommandFailsTheJobAndDropsIt) {
  testing::TempDir dir;
  Printer p = Printer::from_environment(env_of({{"TARSEL_PRN_COMMAND", "exit 3"}}));
  ASSERT_TRUE(p.write("x").ok());
  EXPECT_EQ(p.end_job().kind(), Status::Kind::kNotReady);
  EXPECT_TRUE(p.end_job().ok()) << "nothing left to print";
}

TEST(Printer, LprOnThePathIsTheDefault) {
  testing::TempDir bin;
  bin.write("lpr", "#!/bin/sh\ncat > \"$(dirname \"$0\")/printed\"\n");
  ::chmod((bin / "lpr").c_str(), 0755);
  Printer p = Printer::from_environment(env_of({{"PATH", "/nonexistent:" + bin.path().string()}}));
  ASSERT_TRUE(p.available());
  ASSERT_TRUE(p.write(kBytes).ok());
  ASSERT_TRUE(p.end_job().ok());
  EXPECT_EQ(bin.read("printed"), kBytes);
}

TEST(Printer, UnfinishedJobIsPrintedWhenThePrinterGoes) {
  testing::TempDir dir;
  {
    Printer p =
        Printer::from_environment(env_of({{"TARSEL_PRN_COMMAND", "cat > '" + (dir / "o").string() + "'"}}));
    ASSERT_TRUE(p.write("tail").ok());
    // The new owner is destroyed first, then the moved-from one. "cat >" truncates its output, so
    // a further run with an empty job would leave the file empty instead of "tail".
    Printer moved = std::move(p);
  }
  EXPECT_EQ(dir.read("o"), "tail");
}

}  // namespace
}  // namespace tarsel::platform
