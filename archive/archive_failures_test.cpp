/*
 * Drives VIEW and FCOPY into failures with typed keys, a recorded command runner and a reporter
 * whose answers are set beforehand. A failed file or printer is reported again after each yes, and
 * a no ends the program through ProgramExit. A copy that fails in the command processor instead
 * lets FCOPY return as usual.
 */
#include <gtest/gtest.h>

#include "archive/archive_test_fixture.h"
#include "platform/program_exit.h"
#include "tests/support/recording_reporter.h"

namespace tarsel::archive::test {
namespace {

using Reporter = testing::RecordingReporter;

class ArchiveFailureTest : public ArchiveTest {
 protected:
  void SetUp() override {
    catalogue({{"GAMES1", ""}});
    make_archive(dir / "ARCHIVES" / "GAMES1.ZIP", {{"README.TXT", "Read me\r\n"}});
    fs::create_directories(dir / "FLOPPY");
  }
};

TEST_F(ArchiveFailureTest, SavedAnswersThatCannotBeWrittenAskToRetryAndNoEndsTheProgram) {
  // A directory that is not empty stands under the file's name, so the answers can be neither
  // written to it nor renamed over it.
  fs::create_directories(dir / "CAT" / "DEFAULT.MEM" / "in the way");
  // Yes to the first report, no to the second: the write is tried twice, hence two reports before
  // the exit.
  Reporter reporter({true, false});
  ctx->db.set_reporter(&reporter);
  type("C:\\ARCHIVES\r");
  EXPECT_THROW(FCOPY(*ctx, recorded()), ProgramExit);
  ASSERT_EQ(reporter.reports().size(), 2u);
  for (const auto& r : reporter.reports()) {
    EXPECT_EQ(r.kind, Reporter::Kind::kOpen);
    EXPECT_EQ(r.operation, "FCOPY");
    EXPECT_EQ(r.file, "DEFAULT.MEM");
  }
  // The failure comes before the copy question, so no command has run.
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(terminal->ever_showed("be copied?"));
}

TEST_F(ArchiveFailureTest, PrinterNotReadyAsksToRetryAndNoEndsTheProgram) {
  ctx->printer = platform::Printer();  // no printer at all
  Reporter reporter({true, false});
  ctx->db.set_reporter(&reporter);
  type("C:\\ARCHIVES\rP");
  std::string zipfile = "GAMES1.ZIP";
  EXPECT_THROW(VIEW(*ctx, zipfile, recorded()), ProgramExit);
  ASSERT_EQ(reporter.reports().size(), 2u);
  EXPECT_EQ(reporter.reports()[0].kind, Reporter::Kind::kPrinter);
  EXPECT_EQ(reporter.reports()[0].operation, "READFILE");
}

TEST_F(ArchiveFailureTest, CopyOfAMissingArchiveIsLeftToTheCommandProcessor) {
  fs::remove(dir / "ARCHIVES" / "GAMES1.ZIP");
  type("C:\\ARCHIVES\rC:\\FLOPPY\r");
  FCOPY(*ctx, recorded());
  // The command runs although its source is gone: FCOPY does not stop for a missing archive.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(fs::is_empty(dir / "FLOPPY"));
  // The target typed is remembered even though nothing was copied.
  EXPECT_EQ(memory("DEFWORK"), tables::Value::text("C:\\FLOPPY"));
}

TEST_F(ArchiveFailureTest, AFailedCopyKeepsTheCommandProcessorsMessageUntilAKey) {
  fs::remove(dir / "ARCHIVES" / "GAMES1.ZIP");
  // The last `k` answers no prompt; it is there for the hold after the failed command.
  type("C:\\ARCHIVES\rC:\\FLOPPY\rk");
  FCOPY(*ctx, recorded());
  EXPECT_EQ(terminal->holds(), 1) << "the message \"File not found\" is held on the screen";
  EXPECT_EQ(terminal->keys_left(), 0u) << "the key after it was taken by the hold";
}

}  // namespace
}  // namespace tarsel::archive::test
