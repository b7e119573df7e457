// The reports and conversions on a disk that fails: the failure is asked
// about in the disk-full form, and a report or conversion file that was
// there before is replaced only by a complete new one.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/program_exit.h"
#include "reports/creport.h"
#include "reports/report_goldens.h"
#include "reports/reports_test_support.h"
#include "services/screen/read_fields.h"

namespace tarsel::reports {
namespace {

namespace fs = std::filesystem;

struct FaultsFixture : test::ReportsFixture {
  FaultsFixture() {
    for (const char* name : {"DATABASE.COL", "DATABASE.DEL", "TYPELIST.TXT", "DISKLIST.TXT"})
      dir.write(name, std::string("old ") + name + "\r\n\x1A");
  }
  bool run(std::string_view typed) {
    testing::headless(*ctx).type(typed);
    try {
      CREPORT(*ctx);
      return true;
    } catch (const screen::InputExhausted&) {
      return false;
    }
  }
  bool is_old(const char* name) const { return read(name) == std::string("old ") + name + "\r\n\x1A"; }
  // Files other than the catalogue's, the reports' and their indexes.
  std::vector<std::string> stray_files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().front() == '.') out.push_back(e.path().filename());
    return out;
  }
  bool asked_disk_full(std::string_view operation) const {
    for (const auto& r : reporter.reports())
      if (r.kind == testing::RecordingReporter::Kind::kDiskFull && r.operation == operation) return true;
    return false;
  }
  // The notes on files dropped as incomplete, in order.
  std::vector<std::string> notes() const {
    std::vector<std::string> out;
    for (const auto& r : reporter.reports())
      if (r.kind == testing::RecordingReporter::Kind::kIncomplete) out.push_back(r.line);
    return out;
  }
};

struct ReportCase {
  const char* keys;  // menu keys up to the end of the action
  const char* file;
  const char* operation;  // named in the failure line
  bool in_pieces;         // written in several writes (else in one buffer)
};
constexpr ReportCase kReports[] = {
    {"3A", "DATABASE.COL", "CREPORT", false},
    {"4L", "DATABASE.DEL", "CREPORT", false},
    {"2A", "DISKLIST.TXT", "CREPORT", true},
    {"1A2A", "TYPELIST.TXT", "DISKLIST", true},  // closed by the disk list
};

TEST(ReportFaults, AFullDiskAsksToContinueAndTheOldFileStays) {
  for (const auto& c : kReports) {
    SCOPED_TRACE(c.file);
    FaultsFixture f;
    f.ctx->drives.faults().fail_writes(ENOSPC, c.file);
    for (int i = 0; i < 200; ++i) f.reporter.answer(true);
    ASSERT_TRUE(f.run(std::string(c.keys) + "R"));
    EXPECT_TRUE(f.asked_disk_full(c.operation));
    EXPECT_EQ(f.reporter.lines().front().rfind("proc " + std::string(c.operation) + " line ", 0), 0u);
    EXPECT_TRUE(f.is_old(c.file)) << "an incomplete file does not take the old one's place";
    EXPECT_TRUE(f.stray_files().empty());
  }
}

// An I/O error is no full disk: the write error ends the program with the
// host's reason, and the old file stays.
TEST(ReportFaults, AnIoErrorIsAWriteErrorThatEndsTheProgram) {
  for (const auto& c : kReports) {
    SCOPED_TRACE(c.file);
    FaultsFixture f;
    f.ctx->drives.faults().fail_writes(EIO, c.file);
    for (int i = 0; i < 200; ++i) f.reporter.answer(true);
    testing::headless(*f.ctx).type(std::string(c.keys) + "R");
    try {
      CREPORT(*f.ctx);
      ADD_FAILURE() << "the report went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(std::string(e.what()), "cannot write " + (f.dir / c.file).string() + ": Input/output error");
    }
    EXPECT_FALSE(f.asked_disk_full(c.operation));
    ASSERT_FALSE(f.reporter.lines().empty());
    EXPECT_EQ(f.reporter.lines().back().substr(f.reporter.lines().back().find(", ")),
              ", write error " + std::string(c.file) + " (29)");
    f.ctx.reset();  // program end closes the open files
    EXPECT_TRUE(f.is_old(c.file));
    EXPECT_TRUE(f.stray_files().empty());
  }
}

// A report or conversion that cannot be created asks to retry in the
// open-failure form (here a directory stands in its name).
TEST(ReportFaults, AFileThatCannotBeCreatedAsksToRetryNeverDiskFull) {
  for (const auto& c : kReports) {
    if (std::string(c.keys).size() > 2) continue;  // one action each
    SCOPED_TRACE(c.file);
    FaultsFixture f;
    fs::remove(f.dir / c.file);
    fs::create_directory(f.dir / c.file);
    try {
      f.run(std::string(c.keys) + "R");
      ADD_FAILURE() << "the report went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(std::string(e.what()), "cannot create " + (f.dir / c.file).string() + ": Is a directory");
    }
    ASSERT_EQ(f.reporter.lines().size(), 1u);
    EXPECT_NE(f.reporter.lines()[0].find(", open error " + std::string(c.file) + " (5)"), std::string::npos)
        << f.reporter.lines()[0];
  }
}

TEST(ReportFaults, FailureAfterSomeWritesStillKeepsTheOldFile) {
  for (const auto& c : kReports) {
    if (!c.in_pieces) continue;
    SCOPED_TRACE(c.file);
    FaultsFixture f;
    f.ctx->drives.faults().fail_writes(ENOSPC, c.file, 1);
    for (int i = 0; i < 200; ++i) f.reporter.answer(true);
    ASSERT_TRUE(f.run(std::string(c.keys) + "R"));
    EXPECT_TRUE(f.is_old(c.file));
    EXPECT_TRUE(f.stray_files().empty());
  }
}

TEST(ReportFaults, NoToTheQuestionEndsTheProgramAndTheOldFileStays) {
  for (const auto& c : kReports) {
    SCOPED_TRACE(c.file);
    FaultsFixture f;
    f.ctx->drives.faults().fail_writes(ENOSPC, c.file);
    testing::headless(*f.ctx).type(std::string(c.keys) + "R");
    EXPECT_THROW(CREPORT(*f.ctx), ProgramExit);
    f.ctx.reset();  // program end closes the open files
    EXPECT_TRUE(f.is_old(c.file));
    EXPECT_TRUE(f.stray_files().empty());
  }
}

// After "Continue? Y" the report went on, but at the close the new file was
// thrown away without a word: the user took the old file for the new one.
TEST(ReportFaults, GoingOnAfterAFailedWriteIsToldAtTheCloseThatTheFileIsIncomplete) {
  for (const bool old_there : {true, false}) {
    for (const auto& c : kReports) {
      SCOPED_TRACE(std::string(c.file) + (old_there ? " over an old file" : " as a new file"));
      FaultsFixture f;
      if (!old_there) fs::remove(f.dir / c.file);
      f.ctx->drives.faults().fail_writes(ENOSPC, c.file);
      for (int i = 0; i < 200; ++i) f.reporter.answer(true);
      ASSERT_TRUE(f.run(std::string(c.keys) + "R"));
      ASSERT_FALSE(f.reporter.reports().empty());
      const std::string note = std::string(c.file) + (old_there ? " is incomplete: the old file was kept."
                                                                : " is incomplete: no file was written.");
      EXPECT_EQ(f.notes(), std::vector<std::string>{note});
      EXPECT_EQ(f.reporter.reports().back().line, note) << "the note comes last, at the close";
      EXPECT_EQ(f.exists(c.file), old_there);
    }
  }
}

// The type listing's file is closed, with its 1Ah byte, when the disk list
// opens its own: a failure of that last write was dropped there unseen.
// How many writes the type listing makes before the 1Ah of its close: the
// fewest that let it run without a failure.
// The writes of the type listing, its end byte 1Ah included, which goes
// out when the listing is put in place at the end of choice 1.
long writes_of_the_type_listing() {
  for (long n = 0; n < 1000; ++n) {
    FaultsFixture f;
    f.ctx->drives.faults().fail_writes(ENOSPC, "TYPELIST.TXT", n);
    try {
      if (f.run("1R")) return n;  // no failure asked about: the answer would have been no
    } catch (const ProgramExit&) {
    }
  }
  return -1;
}

TEST(ReportFaults, FailurePuttingTheTypeListingInPlaceIsAskedAboutAsAnyOtherWrite) {
  const long writes = writes_of_the_type_listing();
  ASSERT_GT(writes, 1);
  FaultsFixture f;
  // The listing's writes go through; its end byte fails.
  f.ctx->drives.faults().fail_writes(ENOSPC, "TYPELIST.TXT", writes - 1);
  f.reporter.answer(true);
  ASSERT_TRUE(f.run("1R"));
  EXPECT_EQ(f.reporter.lines(), (std::vector<std::string>{"proc DISKLIST line 4, disk full",
                                                          "TYPELIST.TXT is incomplete: the old file was kept."}));
  EXPECT_TRUE(f.is_old("TYPELIST.TXT"));
  ASSERT_TRUE(f.run("2AR"));
  EXPECT_EQ(f.read("DISKLIST.TXT"), test::disk_list_golden());
  EXPECT_TRUE(f.stray_files().empty());

  // No ends the program there, the old file kept.
  FaultsFixture g;
  g.ctx->drives.faults().fail_writes(ENOSPC, "TYPELIST.TXT", writes - 1);
  testing::headless(*g.ctx).type("1R");
  EXPECT_THROW(CREPORT(*g.ctx), ProgramExit);
  EXPECT_TRUE(g.is_old("TYPELIST.TXT"));
}

TEST(ReportFaults, OtherFilesAreWrittenAsUsual) {
  FaultsFixture f;
  f.ctx->drives.faults().fail_writes(ENOSPC, "DATABASE.DEL");
  ASSERT_TRUE(f.run("3A1A2AR"));
  EXPECT_TRUE(f.reporter.reports().empty());
  EXPECT_FALSE(f.is_old("DATABASE.COL"));
  EXPECT_FALSE(f.is_old("TYPELIST.TXT"));
  EXPECT_EQ(f.read("DISKLIST.TXT"), test::disk_list_golden());
}

}  // namespace
}  // namespace tarsel::reports
