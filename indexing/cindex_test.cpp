#include "indexing/cindex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/program_exit.h"
#include "services/screen/screen_failure_reporter.h"
#include "services/index/index_file.h"
#include "services/tables/table_writer.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/screen_assert.h"
#include "tests/support/small_catalogue.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::indexing {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;
namespace fs = std::filesystem;
using testing::Product;

constexpr const char* kSevenFiles[] = {"TYPE.NTX",    "NAME.NTX",    "VENDOR.NTX", "LIBNAME.NTX",
                                       "RELDATE.NTX", "ADDDATE.NTX", "DBTYPES.NTX"};

class CindexTest : public ::testing::Test {
 protected:
  void open(const std::vector<Product>& products) {
    testing::write_small_catalogue(dir_.path(), products);
    ctx_ = testing::make_test_context(dir_.path());
    testing::open_catalogue(*ctx_);
  }
  std::string key_expression(const char* file) const {
    tables::IndexFile index;
    EXPECT_TRUE(tables::IndexFile::read(dir_.path() / file, index, kAnyTableSize).ok()) << file;
    return index.expression();
  }
  // NAME of each record in the active order.
  std::vector<std::string> walk(std::string_view field) {
    std::vector<std::string> out;
    for (ctx_->db.go_top(); !ctx_->db.eof(); ctx_->db.skip()) {
      std::string v = ctx_->db.field(field).as_text();
      v.erase(v.find_last_not_of(' ') + 1);
      out.push_back(v);
    }
    return out;
  }

  testing::TempDir dir_;
  std::unique_ptr<Context> ctx_;
};

TEST_F(CindexTest, BuildsAllSevenFilesAndLeavesTheNameIndexActive) {
  open({{.name = "zebra", .catname = "ZEB"}, {.name = "Apple", .catname = "APP"}, {.name = "mango"}});
  ctx_->db.go_to(3);
  CINDEX(*ctx_);

  for (const char* f : kSevenFiles) EXPECT_TRUE(fs::exists(dir_.path() / f)) << f;
  EXPECT_EQ(key_expression("NAME.NTX"), "uppe(name)");
  EXPECT_EQ(key_expression("LIBNAME.NTX"), "catname");
  EXPECT_EQ(key_expression("DBTYPES.NTX"), "uppe(type)");
  EXPECT_EQ(ctx_->db.current_area_number(), 1);
  EXPECT_EQ(ctx_->db.recno(), 2u);  // Apple: first in name order
  EXPECT_EQ(walk("NAME"), (std::vector<std::string>{"Apple", "mango", "zebra"}));

  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.row_reads(5, "Indexing by: type, name, vendor, filename, date, change date, typedefs"));
  for (int row : {0, 4, 6, 24}) EXPECT_TRUE(screen.row_reads(row, "")) << row;
}

TEST_F(CindexTest, LabelsFollowEachOtherAfterADiskFullQuestionWasAnswered) {
  open({{.name = "zebra"}, {.name = "Apple"}});
  screen::ScreenFailureReporter reporter(ctx_->console);
  ctx_->db.set_reporter(&reporter);
  ctx_->drives.faults().fail_writes(ENOSPC, "VENDOR.NTX");
  testing::headless(*ctx_).type("Y");  // go on past the full disk
  CINDEX(*ctx_);
  testing::ScreenView screen(*ctx_);
  EXPECT_TRUE(screen.row_reads(5, "Indexing by: type, name, vendor, filename, date, change date, typedefs"));
  EXPECT_TRUE(fs::exists(dir_.path() / "NAME.NTX"));
  EXPECT_FALSE(fs::exists(dir_.path() / "VENDOR.NTX"));
}

TEST_F(CindexTest, ANameIndexThatCannotTakeItsNameIsReportedAndTheScratchFileStays) {
  open({{.name = "zebra"}, {.name = "Apple"}});
  fs::create_directory(dir_.path() / "NAME.NTX");
  testing::RecordingReporter reporter;  // answers N
  ctx_->db.set_reporter(&reporter);
  EXPECT_THROW(CINDEX(*ctx_), ProgramExit);
  ASSERT_EQ(reporter.reports().size(), 1u);
  EXPECT_EQ(reporter.reports()[0].kind, testing::RecordingReporter::Kind::kOpen);
  EXPECT_EQ(reporter.reports()[0].file, "NAME.NTX");
  EXPECT_EQ(reporter.reports()[0].operation, "CINDEX");
  EXPECT_TRUE(fs::exists(dir_.path() / "NAME.NT$"));
}

TEST_F(CindexTest, NameKeysIgnoreCaseWhileLibraryNamesKeepIt) {
  open({{.name = "alpha", .catname = "abc"},
        {.name = "Beta", .catname = "ABD"},
        {.name = "ALPHA", .catname = "Abc"}});
  CINDEX(*ctx_);
  EXPECT_EQ(walk("NAME"),
            (std::vector<std::string>{"alpha", "ALPHA", "Beta"}));  // equal keys in record order
  ctx_->db.set_index("LIBNAME");
  EXPECT_EQ(walk("CATNAME"), (std::vector<std::string>{"ABD", "Abc", "abc"}));
}

TEST_F(CindexTest, DatesAreOrderedOldestFirstWithBlankDatesBeforeAll) {
  open({{.name = "new", .reldate = "20260101"}, {.name = "none"}, {.name = "old", .reldate = "19890615"}});
  CINDEX(*ctx_);
  ctx_->db.set_index("RELDATE");
  EXPECT_EQ(walk("NAME"), (std::vector<std::string>{"none", "old", "new"}));
}

TEST_F(CindexTest, AnEmptyCatalogueGetsEveryFileAndStandsAtTheEnd) {
  open({});
  CINDEX(*ctx_);
  for (const char* f : kSevenFiles) EXPECT_TRUE(fs::exists(dir_.path() / f)) << f;
  EXPECT_TRUE(ctx_->db.eof());
}

TEST_F(CindexTest, TheCombinedEditionKeysFileTypesByLibraryFirst) {
  open({{.name = "x"}});
  ctx_->db.memory().set("DATABASE", tables::Value::text("OMNIBUS"));
  // The file-type table of that edition carries LIBRARY.
  ctx_->db.select(2);
  ctx_->db.close();
  {
    tables::TableWriter w;
    ASSERT_TRUE(
        w.create(dir_.path() / "DBTYPES.DBF", {{"TYPE", 'C', 10, 0, 0}, {"LIBRARY", 'C', 8, 0, 0}}).ok());
    w.set("TYPE", tables::Value::text("Demo"));
    w.set("LIBRARY", tables::Value::text("GAMES"));
    w.add_record();
    ASSERT_TRUE(w.finish().ok());
  }
  ctx_->db.use("DBTYPES.DBF");
  ctx_->db.select(1);
  CINDEX(*ctx_);
  EXPECT_EQ(key_expression("DBTYPES.NTX"), "library+uppe(type)");
}

}  // namespace
}  // namespace tarsel::indexing
