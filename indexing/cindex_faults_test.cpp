// The index builder on a disk that fails: each failed index file is
// reported in the disk-full form with its question, the files built before
// stay in place, and a file that could not be written keeps its old bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "indexing/cindex.h"
#include "platform/program_exit.h"
#include "services/screen/screen_failure_reporter.h"
#include "services/index/index_budget.h"
#include "tests/support/recording_terminal.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::indexing {
namespace {
namespace fs = std::filesystem;

constexpr const char* kSevenFiles[] = {"TYPE.NTX",    "NAME.NTX",    "VENDOR.NTX", "LIBNAME.NTX",
                                       "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"};

// Each test runs with the default index memory budget and with one that
// sends every index through sorted runs on disk (the environment
// variable's value): the runs' writes fail as the index writes do.
struct FailingDiskTest : ::testing::TestWithParam<const char*> {
  testing::TempDir dir;
  std::unique_ptr<Context> ctx;
  testing::RecordingTerminal* terminal = nullptr;
  std::unique_ptr<screen::ScreenFailureReporter> reporter;
  std::map<std::string, std::string> old_files;

  // A catalogue whose seven index files were built from an older state,
  // so that a rebuilt file differs from the old one.
  void SetUp() override {
    testing::write_small_catalogue(dir.path(), {{.name = "alpha", .catname = "ALP"}});
    ctx = testing::make_test_context(dir.path());
    testing::open_catalogue(*ctx);
    CINDEX(*ctx);
    ctx.reset();
    testing::write_small_catalogue(dir.path(), {{.name = "zebra", .catname = "ZEB"}, {.name = "alpha"}});
    ctx = testing::make_test_context(dir.path());
    terminal = &testing::use_recording_terminal(*ctx);
    reporter = std::make_unique<screen::ScreenFailureReporter>(ctx->console);
    ctx->db.set_reporter(reporter.get());
    if (*GetParam()) ctx->db.set_index_memory(tables::index_memory_budget(GetParam()));
    testing::open_catalogue(*ctx);
    for (const char* f : kSevenFiles) old_files[f] = testing::read_file(dir / f);
  }
  bool unchanged(const char* file) const { return testing::read_file(dir / file) == old_files.at(file); }
  std::vector<std::string> temporary_files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().filename());
    return out;
  }
};

TEST_P(FailingDiskTest, FullDiskAsksToContinueAndYesBuildsTheRest) {
  for (int error : {ENOSPC}) {
    SCOPED_TRACE(error);
    SetUp();
    ctx->drives.faults().fail_writes(error, "VENDOR.NTX");
    testing::headless(*ctx).type("Y");
    CINDEX(*ctx);
    // "proc CINDEX line N, disk full" at column 0, "  Continue? " at column 61.
    bool asked = false;
    for (const auto& text : terminal->texts_at(0, 0, 80))
      if (text.rfind("proc CINDEX line ", 0) == 0 && text.find(", disk full") != std::string::npos &&
          text.substr(61, 12) == "  Continue? ")
        asked = true;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(unchanged("VENDOR.NTX")) << "the file that could not be written keeps its old bytes";
    for (const char* f : kSevenFiles) {
      // The file-type table has not changed: its index is the same.
      if (std::string(f) != "VENDOR.NTX" && std::string(f) != "DBTYPES.NTX") {
        EXPECT_FALSE(unchanged(f)) << f << " is built anew";
      }
    }
    EXPECT_TRUE(temporary_files().empty());
    EXPECT_EQ(testing::headless(*ctx).keys_left(), 0u);
  }
}

TEST_P(FailingDiskTest, AnIoErrorIsAWriteErrorThatEndsTheProgramWithTheEarlierFilesInPlace) {
  ctx->drives.faults().fail_writes(EIO, "VENDOR.NTX");
  testing::headless(*ctx).type("Y");
  EXPECT_THROW(CINDEX(*ctx), ProgramExit);
  bool named = false;
  for (const auto& text : terminal->texts_at(0, 0, 80))
    if (text.rfind("Proc CINDEX line ", 0) == 0 && text.find(", write error VENDOR.NTX (29)") != std::string::npos)
      named = true;
  EXPECT_TRUE(named);
  EXPECT_EQ(testing::headless(*ctx).keys_left(), 1u) << "nothing is asked";
  EXPECT_FALSE(unchanged("TYPE.NTX"));
  for (const char* f : {"VENDOR.NTX", "LIBNAME.NTX", "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"})
    EXPECT_TRUE(unchanged(f)) << f;
  EXPECT_TRUE(temporary_files().empty());
}

TEST_P(FailingDiskTest, AnyOtherAnswerEndsTheProgramWithTheEarlierFilesInPlace) {
  ctx->drives.faults().fail_writes(ENOSPC, "VENDOR.NTX");
  testing::headless(*ctx).type("N");
  EXPECT_THROW(CINDEX(*ctx), ProgramExit);
  EXPECT_FALSE(unchanged("TYPE.NTX"));
  EXPECT_FALSE(unchanged("NAME.NTX"));
  for (const char* f : {"VENDOR.NTX", "LIBNAME.NTX", "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"})
    EXPECT_TRUE(unchanged(f)) << f;
  EXPECT_TRUE(temporary_files().empty());
}

TEST_P(FailingDiskTest, DiskFullFromTheStartAsksOncePerIndexFile) {
  ctx->drives.faults().fail_writes(ENOSPC);
  testing::headless(*ctx).type("YYYYYYY");
  CINDEX(*ctx);
  EXPECT_EQ(testing::headless(*ctx).keys_left(), 0u) << "seven questions, seven answers";
  for (const char* f : kSevenFiles) EXPECT_TRUE(unchanged(f)) << f;
  // The old name index is made active again and still serves.
  EXPECT_FALSE(ctx->db.eof());
}

INSTANTIATE_TEST_SUITE_P(Budgets, FailingDiskTest, ::testing::Values("", "1"),
                         [](const ::testing::TestParamInfo<const char*>& budget) {
                           return *budget.param ? std::string("ThroughRuns") : std::string("InMemory");
                         });

}  // namespace
}  // namespace tarsel::indexing
