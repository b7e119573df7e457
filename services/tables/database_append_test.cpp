// Appending another table's records as a batch (the start-up merge);
// indexes built before an append stay usable.
#include <gtest/gtest.h>

#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;

class AppendTest : public ::testing::Test {
 protected:
  // Each test starts from a freshly copied catalogue, because the tests append to its tables and
  // build indexes beside them.
  void SetUp() override { testing::copy_fixture_catalogue(env.dir.path(), true); }
  TableTestEnv env;
};

// The batch is read through the ordinary field calls first, then appended and compared value by
// value. Each saved row starts with the deleted mark, followed by five fields in a fixed order
// that the comparisons below index by number.
TEST_F(AppendTest, ABatchIsCopiedByFieldNameWithItsDeletedMarksAndIsOnDisk) {
  env.db.select(2);
  env.db.use("MORERECS");
  std::vector<std::vector<Value>> source;
  for (env.db.go_top(); !env.db.eof(); env.db.skip())
    source.push_back({Value::logical(env.db.deleted()), env.db.field("NAME"), env.db.field("DISKNUM"),
                      env.db.field("RELDATE"), env.db.field("DESCRIPTIO"), env.db.field("ADVERT")});
  // The saved rows are values of their own, so the table can be closed before append_batch() opens
  // it again by name.
  env.db.close();
  env.db.select(1);
  env.db.use("TARSEL", "DBUTIL");
  EXPECT_TRUE(env.db.append_batch("MORERECS"));
  EXPECT_EQ(env.db.record_count(), 65u);

  // Read back through a fresh open: the header and the memos are on disk.
  env.db.close();
  env.db.use("TARSEL");
  ASSERT_EQ(env.db.record_count(), 65u);
  EXPECT_EQ(env.db.area().table().header().last_update, today_local());
  for (std::uint32_t i = 0; i < source.size(); ++i) {
    // TARSEL held 60 records, so row 0 of the batch is record 61 and the third row is record 63.
    env.db.go_to(61 + i);
    EXPECT_EQ(env.db.deleted(), source[i][0].as_logical()) << i;
    EXPECT_EQ(env.db.field("NAME"), source[i][1]) << i;
    EXPECT_EQ(env.db.field("DISKNUM").as_double(), source[i][2].as_double()) << i;
    EXPECT_EQ(env.db.field("RELDATE"), source[i][3]) << i;
    EXPECT_EQ(env.db.field("DESCRIPTIO"), source[i][4]) << i;
    EXPECT_EQ(env.db.field("ADVERT"), source[i][5]) << i;
  }
  env.db.go_to(63);
  EXPECT_TRUE(env.db.deleted());  // record 3 of the merge source
  env.db.go_to(60);
  EXPECT_EQ(env.db.field("NAME").as_text().substr(0, 10),
            "MazeRocket");  // the last original record unchanged
}

// PART differs from TARSEL on purpose: its name field is written in lower case and is wider, EXTRA
// has no counterpart, and most of TARSEL's fields are missing from it.
TEST_F(AppendTest, ABatchFillsOnlyTheFieldsThatHaveANamesakeInIt) {
  env.write_table("PART", {{"name", 'C', 40, 0, 0}, {"EXTRA", 'C', 5, 0, 0}, {"ADVERT", 'M', 10, 0, 0}},
                  {{T("A name longer than the thirty-one columns"), T("xx"), T("advert text")}});
  env.db.use("TARSEL");
  EXPECT_TRUE(env.db.append_batch("PART"));
  env.db.go_bottom();
  // The 40-wide source text is cut to the 31 columns of NAME here, which ends it inside "one".
  EXPECT_EQ(env.db.field("NAME").as_text(), "A name longer than the thirty-o");
  EXPECT_EQ(env.db.field("ADVERT").as_text(), "advert text");
  // A character field without a namesake is stored as blanks over its full width, while a memo
  // without one reads as an empty text.
  EXPECT_EQ(env.db.field("VENDOR").as_text(), std::string(30, ' '));
  EXPECT_EQ(env.db.field("DESCRIPTIO").as_text(), "");
}

TEST_F(AppendTest, AnAppendedRecordsMemoIsWrittenAfterTheMemosAlreadyThere) {
  env.write_table("NEWTYPE", {{"type", 'C', 10, 0, 0}, {"DEFINITION", 'M', 10, 0, 0}},
                  {{T("Utility"), T("Programs that help.")}});
  env.db.use("DBTYPES");
  EXPECT_TRUE(env.db.append_batch("NEWTYPE"));
  // Closing and reopening makes the checks read the memo back through a new open, not from what
  // the append left in memory.
  env.db.close();
  env.db.use("DBTYPES");
  env.db.go_bottom();
  // DBTYPES holds 12 records before the append, so the new one is 13 and record 12 is the last of
  // the old ones.
  EXPECT_EQ(env.db.recno(), 13u);
  EXPECT_EQ(env.db.field("TYPE").as_text(), "Utility   ");
  EXPECT_EQ(env.db.field("DEFINITION").as_text(), "Programs that help.");
  env.db.go_to(12);
  EXPECT_NE(env.db.field("DEFINITION").as_text(), "");  // earlier memos untouched
}

TEST_F(AppendTest, IndexBuiltBeforeAnAppendStaysUsable) {
  env.db.use("TARSEL");
  env.db.build_index("uppe(name)", "NAME");
  std::vector<std::uint32_t> before;
  for (env.db.go_top(); !env.db.eof(); env.db.skip()) before.push_back(env.db.recno());
  // The index is closed while the records are appended, so its file goes on listing just the
  // records it was built from. Opening it afterwards must accept a table that has grown beyond it.
  env.db.close_indexes();
  EXPECT_TRUE(env.db.append_batch("MORERECS"));
  env.db.set_index("NAME");
  std::vector<std::uint32_t> after;
  for (env.db.go_top(); !env.db.eof(); env.db.skip()) after.push_back(env.db.recno());
  EXPECT_EQ(after, before);
  // Going to a record by number must work even when the current index has no key for it; the seek
  // after it shows that the index can still be used from such a position.
  env.db.go_to(62);  // not in the index, still readable
  EXPECT_FALSE(env.db.eof());
  EXPECT_TRUE(env.db.seek(T("ALPHA")));
}

// The two builds name the same file in different case. The second must take the place of the
// first, which the expression read back from NAME.NTX confirms.
TEST_F(AppendTest, BuildReplacesTheOldIndexAndLeavesNoTemporaryFile) {
  env.db.use("TARSEL");
  env.db.build_index("uppe(vendor)", "NAME");
  env.db.build_index("uppe(name)", "name");
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(env.dir.path()))
    names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted first. Comparing the
  // complete list makes a leftover file of any name fail the test.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DBTYPES.DBF", "DBTYPES.DBT", "MORERECS.DBF", "MORERECS.DBT",
                                             "NAME.NTX", "TARSEL.DBF", "TARSEL.DBT"}));
  IndexFile index;
  ASSERT_TRUE(IndexFile::read(env.dir / "NAME.NTX", index, kAnyTableSize).ok());
  EXPECT_EQ(index.expression(), "uppe(name)");
  // The key is as wide as the NAME field, and there is one key for each of the 60 records.
  EXPECT_EQ(index.key_width(), 31u);
  EXPECT_EQ(index.size(), 60u);
}

}  // namespace
}  // namespace tarsel::tables
