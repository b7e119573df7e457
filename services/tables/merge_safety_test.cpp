// The merge appends a batch that is deleted afterwards, so it must never
// leave part of a batch in the table, nor merge a batch that is not whole.
#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

class MergeSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<DbfField> fields = {{"NAME", 'C', 10, 0, 0}, {"NOTES", 'M', 10, 0, 0}};
    env.write_table("CAT", fields, {{T("old one"), T("memo")}});
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 5000; ++i) rows.push_back({T(("new " + std::to_string(i)).c_str()), T("batch memo")});
    env.write_table("BATCH", fields, rows);
    env.db.use("CAT");
  }
  std::uint32_t count_on_disk() {
    Table t;
    EXPECT_TRUE(t.open(env.dir / "CAT.DBF", env.dir / "CAT.DBT").ok());
    return t.record_count();
  }
  TableTestEnv env;
};

// Records written in batches were counted batch by batch, so a crash after
// the first batch left part of the merge in the catalogue while the batch
// stayed to be merged again at the next start.
TEST_F(MergeSafetyTest, RecordsWrittenButNotCommittedAreNotPartOfTheTable) {
  Table& t = env.db.area().table();
  std::string rec = t.blank_record();
  ASSERT_TRUE(t.write_records({rec, rec, rec}).ok());
  EXPECT_EQ(count_on_disk(), 1u);  // as a crash here leaves it
  ASSERT_TRUE(t.commit_records(today_local()).ok());
  EXPECT_EQ(count_on_disk(), 4u);
  EXPECT_EQ(t.record_count(), 4u);
}

TEST_F(MergeSafetyTest, AMergeOfMoreThanOneBatchIsCountedOnceWhole) {
  EXPECT_TRUE(env.db.append_batch("BATCH"));
  EXPECT_EQ(count_on_disk(), 5001u);
  env.db.go_to(5001);
  EXPECT_EQ(env.db.field("NAME").as_text(), "new 4999  ");
  EXPECT_EQ(env.db.field("NOTES").as_text(), "batch memo");
}

// A batch cut short, or with memos past the end of its memo file, was
// merged as far as it could be read and then deleted by the start-up: the
// rest was lost with it.
TEST_F(MergeSafetyTest, ABatchThatIsNotWholeIsAnOpenErrorAndNothingIsAppended) {
  const std::string dbf = env.dir.read("BATCH.DBF");
  const std::string dbt = env.dir.read("BATCH.DBT");
  struct Case {
    const char* what;
    std::string dbf, dbt;
    const char* file;
  } const kCases[] = {
      {"records cut short", dbf.substr(0, dbf.size() - 30), dbt, "BATCH.DBF"},
      {"memo file cut", dbf, dbt.substr(0, 512 * 40), "BATCH.DBT"},
  };
  for (const Case& c : kCases) {
    env.dir.write("BATCH.DBF", c.dbf);
    env.dir.write("BATCH.DBT", c.dbt);
    testing::RecordingReporter reporter;
    env.db.set_reporter(&reporter);
    EXPECT_THROW(env.db.append_batch("BATCH"), ProgramExit) << c.what;
    ASSERT_EQ(reporter.reports().size(), 1u) << c.what;
    EXPECT_EQ(reporter.reports()[0].kind, testing::RecordingReporter::Kind::kOpen) << c.what;
    EXPECT_EQ(reporter.reports()[0].file, c.file) << c.what;
    EXPECT_EQ(reporter.reports()[0].code, 13) << c.what;
    EXPECT_EQ(count_on_disk(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace tarsel::tables
