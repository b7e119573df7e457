/*
 * Pins the failure lines to literal strings, then runs a scripted reporter through four failures
 * and checks that it answers in script order and records the same wording.
 */
#include "services/tables/failure_text.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "tests/support/recording_reporter.h"

namespace tarsel::tables {
namespace {

TEST(FailureText, LinesReadLetterForLetter) {
  // `got` owns its string because the functions return temporaries; `want` can stay a pointer
  // since it refers to literals.
  struct Case {
    std::string got;
    const char* want;
  } const kCases[] = {
      {open_error_line("PRODNAME", 3, "TARSEL.DBF", 2), "Proc PRODNAME line 3, open error TARSEL.DBF (2)"},
      {open_error_line("CINDEX", 12, "NAME.NTX", 5), "Proc CINDEX line 12, open error NAME.NTX (5)"},
      {printer_not_ready_line("READFILE", 4), "Proc READFILE line 4, printer not ready"},
      {disk_full_line("CINDEX", 7), "proc CINDEX line 7, disk full"},
      {undefined_identifier_line("CUSTEDIT", 9, "FOO"), "Proc CUSTEDIT line 9, undefined identifier FOO"},
      {failure_line("PICKIT", 1, kIndexFileCorrupted), "Proc PICKIT line 1, index file corrupted"},
      {failure_line("X", 0, kZeroLengthIndexKey), "Proc X line 0, zero length index key"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.got, c.want);
}

TEST(RecordingReporter, AnswersFromItsScriptThenNoAndRecordsTheLines) {
  // Two answers for three questions: the open takes true, the printer takes false, and the
  // disk-full question finds none left.
  testing::RecordingReporter reporter({true, false});
  EXPECT_TRUE(reporter.retry_open("PRODNAME", 2, "TARSEL.DBF", 2));
  EXPECT_FALSE(reporter.retry_printer("READFILE", 4));
  EXPECT_FALSE(reporter.continue_disk_full("CINDEX", 7)) << "an empty script answers N";
  EXPECT_THROW(reporter.fatal("PICKIT", 1, kIndexFileCorrupted), ProgramExit);
  // Comparing the whole vector checks order and count too, and shows that the fatal line was
  // recorded although that call threw.
  EXPECT_EQ(reporter.lines(),
            (std::vector<std::string>{
                "Proc PRODNAME line 2, open error TARSEL.DBF (2)", "Proc READFILE line 4, printer not ready",
                "proc CINDEX line 7, disk full", "Proc PICKIT line 1, index file corrupted"}));
}

}  // namespace
}  // namespace tarsel::tables
