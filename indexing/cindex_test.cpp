/*
 * Runs CINDEX on small catalogues in temporary directories and checks what it leaves behind: the
 * index files and their key expressions, the current area, the active order and the progress row.
 * The fixture's open() must come first; faults, typed answers and reporters are set between it and
 * CINDEX. The last part builds the same products under different index memory budgets and compares
 * the resulting files as bytes.
 */
#include "indexing/cindex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/program_exit.h"
#include "services/screen/screen_failure_reporter.h"
#include "services/index/index_file.h"
#include "services/index/index_budget.h"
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
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a string.
    EXPECT_TRUE(tables::IndexFile::read(dir_.path() / file, index, kAnyTableSize).ok()) << file;
    return index.expression();
  }
  // NAME of each record in the active order.
  std::vector<std::string> walk(std::string_view field) {
    std::vector<std::string> out;
    // Leaves the table at its end, so a test that checks the record CINDEX stands on must read
    // recno() before walking.
    for (ctx_->db.go_top(); !ctx_->db.eof(); ctx_->db.skip()) {
      std::string v = ctx_->db.field(field).as_text();
      // For an all-blank field find_last_not_of gives npos, npos + 1 wraps to 0, and the whole
      // text is erased.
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
  // Starts on mango, so that standing on record 2 afterwards can only come from CINDEX.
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
  // VENDOR.NTX is the third index, so the question comes with three labels already on row 5; the
  // rest must continue from ProgressRow's own column, not from where the question left the cursor.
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
  // A file cannot be renamed onto a directory, so place_name_index returns false although every
  // index was built. The reporter's refusal then ends the retry loop with ProgramExit after one
  // report.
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
  // catname is keyed as it stands, and capitals have lower byte values: B (66) puts ABD before
  // Abc, and A (65) puts both before abc, whose a is 97.
  EXPECT_EQ(walk("CATNAME"), (std::vector<std::string>{"ABD", "Abc", "abc"}));
}

TEST_F(CindexTest, DatesAreOrderedOldestFirstWithBlankDatesBeforeAll) {
  // Entered as new, none, old, so neither the record order nor its reverse gives the expected
  // none, old, new.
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
  // CINDEX reads this setting when it reaches the file-type index and picks the key expression by
  // it, so it must be set before the call.
  ctx_->db.memory().set("DATABASE", tables::Value::text("OMNIBUS"));
  // The file-type table of that edition carries LIBRARY.
  ctx_->db.select(2);
  ctx_->db.close();
  {
    // The writer lives only in this block, so it is gone before the new table is opened.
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

// The products of the builds compared below: names equal but for case,
// blank and repeated dates, equal keys in every index.
std::vector<Product> mixed_products(int count) {
  // The cycles have different lengths, so equal keys fall on different records from one index to
  // the next. Product 3 is beta, Same Vendor, CAT3, Freeware, with both dates 19991231. Of 40
  // products, 17 have a name that uppe() turns into ALPHA (remainders 0, 1 and 6 by 7).
  std::vector<Product> products;
  const char* names[] = {"alpha", "ALPHA", "Beta", "beta", "gamma", "", "Alpha"};
  const char* dates[] = {"19991231", "", "20010101", "19991231", "19850704"};
  for (int i = 0; i < count; ++i) {
    Product p;
    p.name = names[i % 7];
    p.vendor = i % 3 == 0 ? "Same Vendor" : "vendor " + std::to_string(i % 11);
    p.catname = i % 5 == 0 ? "" : "CAT" + std::to_string(i % 13);
    p.type = i % 2 ? "Freeware" : "Demo";
    p.reldate = dates[i % 5];
    p.adddate = dates[(i + 2) % 5];
    products.push_back(p);
  }
  return products;
}

// The seven files of a build in a fresh directory with the given index
// memory budget (the environment variable's value; empty: the default).
std::map<std::string, std::string> seven_files_built(const std::vector<Product>& products, std::string_view budget) {
  testing::TempDir dir;
  testing::write_small_catalogue(dir.path(), products);
  auto ctx = testing::make_test_context(dir.path());
  if (!budget.empty()) ctx->db.set_index_memory(tables::index_memory_budget(budget));
  testing::open_catalogue(*ctx);
  CINDEX(*ctx);
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    // Temporary files are collected too: one left behind by a build adds an entry and makes the
    // comparison fail.
    if (name.ends_with(".NTX") || name.find(".tmp") != std::string::npos) files[name] = testing::read_file(e.path());
  }
  // The name index is active on its first record.
  EXPECT_EQ(ctx->db.area().index_path().filename(), "NAME.NTX");
  files["first record"] = std::to_string(ctx->db.recno());
  // A key that is evaluated for each record, not read from its fields.
  ctx->db.build_index("substr(vendor,3,6)+dtos(reldate)", "COMPUTED");
  files["COMPUTED.NTX"] = testing::read_file(dir / "COMPUTED.NTX");
  return files;
}

TEST(CindexWithinABudget, IndexesBuiltThroughRunsAreTheInMemoryOnesByteForByte) {
  const struct {
    const char* name;
    std::vector<Product> products;
  } cases[] = {
      {"empty catalogue", {}},
      {"one product", mixed_products(1)},
      {"equal keys in every index", mixed_products(40)},
      {"many runs of many keys", mixed_products(700)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto in_memory = seven_files_built(c.products, "");
    // Seven index files, the first record and COMPUTED.NTX. The reference build is checked by
    // itself because two builds that both lacked a file would still compare equal.
    EXPECT_EQ(in_memory.size(), 7u + 2u);
    // Runs of one key, and runs of a few dozen.
    for (std::string_view budget : {"1", "4K"}) {
      SCOPED_TRACE(budget);
      EXPECT_EQ(seven_files_built(c.products, budget), in_memory) << "the same seven files and no run file";
    }
  }
}

}  // namespace
}  // namespace tarsel::indexing
