/*
 * Drives the reporter with keys queued on a headless terminal, then checks its return value, the
 * keys left over and the text on row 0. The key count shows how many strokes a question consumed,
 * which tells questions that ignore wrong keys from those that take the first one. Answers must be
 * queued before the call, since the reporter waits for them inside it.
 */
#include "services/screen/screen_failure_reporter.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screen {
namespace {

class ScreenFailureReporterTest : public ::testing::Test {
 protected:
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  testing::TempDir dir;
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  // Keeps a reference to the console, so it must be declared after the context that owns it.
  ScreenFailureReporter reporter{ctx->console};
};

TEST_F(ScreenFailureReporterTest, OpenFailureAsksRetryAndIgnoresOtherKeys) {
  // Fills the row so that leftovers would show if it were not cleared.
  ctx->console.say(0, 0, std::string(80, '='));
  keys().type("x\r");
  keys().type("Y");
  EXPECT_TRUE(reporter.retry_open("PRODNAME", 4, "NAME.NTX", 2));
  EXPECT_EQ(keys().keys_left(), 0u) << "x and Enter were ignored";
  EXPECT_TRUE(testing::ScreenView(*ctx).row_reads(0, "")) << "Y clears row 0";

  // After a refusal the row is not cleared, so line and question can still be read below.
  keys().type("n");
  EXPECT_FALSE(reporter.retry_open("PRODNAME", 4, "NAME.NTX", 2));
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(0, 0, "Proc PRODNAME line 4, open error NAME.NTX (2)"));
  EXPECT_TRUE(screen.text_at(0, 65, "Retry? (Y/N)"));
}

TEST_F(ScreenFailureReporterTest, PrinterNotReady) {
  keys().type("N");
  // The failure text is 36 characters long, so 29 blanks bring the question to column 65.
  EXPECT_FALSE(reporter.retry_printer("VIEW", 12));
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(
      0, std::string("Proc VIEW line 12, printer not ready") + std::string(29, ' ') + "Retry? (Y/N)"));
}

TEST_F(ScreenFailureReporterTest, DiskFullAsksContinueAndAnyOtherKeyEnds) {
  keys().type("y");
  EXPECT_TRUE(reporter.continue_disk_full("CINDEX", 7));
  // The "q" is taken as a no at once, where the retry questions would go on waiting.
  keys().type("q");
  EXPECT_FALSE(reporter.continue_disk_full("CINDEX", 7));
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(0, 0, "proc CINDEX line 7, disk full"));
  EXPECT_TRUE(screen.text_at(0, 61, "  Continue? "));
}

TEST_F(ScreenFailureReporterTest, IncompleteFileNoteWaitsForAnyKeyOnRowZero) {
  keys().type("x");
  reporter.note_incomplete("TYPELIST.TXT", true);
  // The terminal shows what was on screen while the key was awaited.
  EXPECT_EQ(keys().row_text(0).rfind("TYPELIST.TXT is incomplete: the old file was kept. Press a key.   ", 0),
            0u);
  EXPECT_EQ(keys().keys_left(), 0u) << "one key read";
  EXPECT_TRUE(testing::ScreenView(*ctx).row_reads(0, "")) << "the key clears row 0";
  keys().type("q");
  // The second call covers the case where no old file was kept; it too must use up exactly one
  // key.
  reporter.note_incomplete("DATABASE.COL", false);
  EXPECT_EQ(keys().keys_left(), 0u);
}

TEST_F(ScreenFailureReporterTest, FatalFailureShowsTheLineAndEndsTheProgram) {
  EXPECT_THROW(reporter.fatal("DBUTILTY", 3, "index file corrupted"), ProgramExit);
  // The line is still on the screen after the exception has been caught.
  EXPECT_TRUE(testing::ScreenView(*ctx).row_reads(0, "Proc DBUTILTY line 3, index file corrupted"));
}

}  // namespace
}  // namespace tarsel::screen
