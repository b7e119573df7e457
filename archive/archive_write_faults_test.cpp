// The archive operations on a disk that fails: DEFAULT.MEM that cannot be
// written asks to continue (disk full) or to retry (I/O error) and keeps the
// old file; a copy onto a full disk leaves no partial archive and an older
// copy at the target as it was.
#include <gtest/gtest.h>

#include <cerrno>

#include "archive/archive_test_fixture.h"
#include "platform/program_exit.h"
#include "tests/support/recording_reporter.h"

namespace tarsel::archive::test {
namespace {

using Reporter = testing::RecordingReporter;

const std::string kArchive = std::string("PK new archive\0\x1a\xff", 18);
const std::string kOldCopy = "PK old copy";

class ArchiveWriteFaultTest : public ArchiveTest {
 protected:
  Reporter reporter;
  std::string old_defaults;
  void SetUp() override {
    catalogue({{"GAMES1", ""}});
    fs::create_directories(dir / "ARCHIVES");
    testing::write_file(dir / "ARCHIVES" / "GAMES1.ZIP", kArchive);
    fs::create_directories(dir / "FLOPPY");
    testing::write_file(dir / "FLOPPY" / "GAMES1.ZIP", kOldCopy);
    ctx->db.set_reporter(&reporter);
    // A DEFAULT.MEM from an earlier run.
    type("C:\\OLD\rC:\\OLDER\r");
    FCOPY(*ctx, recorded());
    old_defaults = defaults_file();
    calls.clear();
  }
  std::vector<std::string> entries(const fs::path& d) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ArchiveWriteFaultTest, FullDiskForTheSavedAnswersAsksToContinueAndKeepsTheOldFile) {
  ctx->drives.faults().fail_writes(ENOSPC, "DEFAULT.MEM");
  reporter.answer(true);
  reporter.answer(true);
  type("C:\\ARCHIVES\rC:\\FLOPPY\r");
  FCOPY(*ctx, recorded());
  EXPECT_EQ(reporter.lines(),
            (std::vector<std::string>{"proc FCOPY line 5, disk full", "proc FCOPY line 11, disk full"}));
  EXPECT_EQ(defaults_file(), old_defaults);
  EXPECT_EQ(entries(dir / "CAT"), (std::vector<std::string>{"DEFAULT.MEM", "TARSEL.DBF"}));
  ASSERT_EQ(calls.size(), 1u) << "going on copies as asked";
  EXPECT_EQ(testing::read_file(dir / "FLOPPY" / "GAMES1.ZIP"), kArchive);
}

TEST_F(ArchiveWriteFaultTest, IoErrorForTheSavedAnswersIsAWriteErrorThatEndsTheProgram) {
  ctx->drives.faults().fail_writes(EIO, "DEFAULT.MEM");
  reporter.answer(true);  // never asked
  type("C:\\ARCHIVES\r");
  std::string zipfile = "GAMES1.ZIP";
  EXPECT_THROW(VIEW(*ctx, zipfile, recorded()), ProgramExit);
  ASSERT_EQ(reporter.reports().size(), 1u);
  EXPECT_EQ(reporter.reports()[0].line, "Proc VIEW line 6, write error DEFAULT.MEM (29)");
  EXPECT_EQ(defaults_file(), old_defaults);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ArchiveWriteFaultTest, SavedAnswersThatCannotBePutInPlaceAreAnOpenErrorWithItsRetry) {
  fs::remove(dir / "CAT" / "DEFAULT.MEM");
  fs::create_directories(dir / "CAT" / "DEFAULT.MEM" / "inside");  // a directory at its name
  reporter.answer(true);
  type("C:\\ARCHIVES\r");
  std::string zipfile = "GAMES1.ZIP";
  try {
    VIEW(*ctx, zipfile, recorded());
    ADD_FAILURE() << "the view went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(std::string(e.what()), "cannot replace " + (dir / "CAT" / "DEFAULT.MEM").string() + ": Is a directory");
  }
  EXPECT_EQ(reporter.lines(), (std::vector<std::string>{"Proc VIEW line 6, open error DEFAULT.MEM (5)",
                                                        "Proc VIEW line 6, open error DEFAULT.MEM (5)"}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ArchiveWriteFaultTest, CopyOntoAFailingDiskLeavesTheOlderCopyAsItWas) {
  for (int error : {ENOSPC, EIO}) {
    SCOPED_TRACE(error);
    ctx->drives.faults().clear();
    ctx->drives.faults().fail_writes(error, "FLOPPY");
    type("C:\\ARCHIVES\rC:\\FLOPPY\r");
    FCOPY(*ctx, recorded());
    EXPECT_TRUE(reporter.reports().empty()) << "the copy's failure is the command processor's to report";
    EXPECT_EQ(testing::read_file(dir / "FLOPPY" / "GAMES1.ZIP"), kOldCopy);
    EXPECT_EQ(entries(dir / "FLOPPY"), std::vector<std::string>{"GAMES1.ZIP"}) << "no partial file is left";
  }
  ctx->drives.faults().clear();
  type("\r\r");
  FCOPY(*ctx, recorded());
  EXPECT_EQ(testing::read_file(dir / "FLOPPY" / "GAMES1.ZIP"), kArchive);
}

TEST_F(ArchiveWriteFaultTest, SwapFileThatCannotBeWrittenUnpacksNothing) {
  // The unpacking program is outside: its writes cannot be made to fail,
  // but the runner's swap file in the work directory can; the runner then
  // refuses the unpacking (code 12) and the list is empty.
  make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"README.TXT", "Read me\r\n"}});
  ctx->drives.faults().fail_writes(ENOSPC, "$.TMP");
  type("C:\\ARCHIVES\r\x1b");
  std::string zipfile = "GAMES1.ZIP";
  VIEW(*ctx, zipfile, recorded());
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(work_directory_entries().empty());
  EXPECT_EQ(current_directory(), "CAT");
}

}  // namespace
}  // namespace tarsel::archive::test
