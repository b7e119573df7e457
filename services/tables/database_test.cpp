/*
 * Checks how a Database moves through a table: the record pointer, the end flags, the filter,
 * index order and seek. SetUp writes the five-record table NAMES and opens it, and gtest builds a
 * new fixture for each test, so no position or setting carries over. Tests then compare single
 * positions, or the record numbers gathered by walk and walk_back. Those lists follow from the
 * rows in SetUp, so changing a row there shifts expectations in several tests.
 */
#include "services/tables/database.h"

#include <gtest/gtest.h>

#include "platform/program_exit.h"
#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

std::vector<DbfField> name_fields() {
  return {
      {"NAME", 'C', 10, 0, 0}, {"SIZE", 'N', 6, 0, 0}, {"RELDATE", 'D', 8, 0, 0}, {"NOTES", 'M', 10, 0, 0}};
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The extra leading "*" in the fourth row marks that record deleted. Record 3 has a blank
    // date, and records 2 and 5 share a date and have negative sizes, which gives the index tests
    // their blank, tie and sign cases.
    env.write_table("NAMES", name_fields(),
                    {{T("abe"), N(5), D(1990, 1, 1), T("first")},
                     {T("ABCDE"), N(-3), D(1989, 5, 5), T("")},
                     {T("Abc"), N(12), Value::date(Date()), T("third note")},
                     {T("*"), T("zed"), N(0), D(2001, 2, 3), T("gone")},
                     {T("abc"), N(-20), D(1989, 5, 5), T("")}});
    env.db.use("names");
  }
  std::vector<std::uint32_t> walk() {
    std::vector<std::uint32_t> order;
    for (db().go_top(); !db().eof(); db().skip()) order.push_back(db().recno());
    return order;
  }
  std::vector<std::uint32_t> walk_back() {
    std::vector<std::uint32_t> order;
    // Both flags are needed. Skipping back from the first record stays on it and sets bof, while a
    // filter that admits nothing keeps eof set through skip(-1); without both tests the loop would
    // not end in one of these cases.
    for (db().go_bottom(); !db().bof() && !db().eof(); db().skip(-1)) order.push_back(db().recno());
    return order;
  }
  Database& db() { return env.db; }
  TableTestEnv env;
};

TEST_F(DatabaseTest, OpenStandsOnFirstRecordUnderTheBaseNameAlias) {
  EXPECT_EQ(db().area().alias(), "NAMES");
  EXPECT_EQ(db().recno(), 1u);
  EXPECT_FALSE(db().eof());
  EXPECT_EQ(db().field("name").as_text(), "abe       ");
  EXPECT_EQ(db().field("NOTES").as_text(), "first");
}

TEST_F(DatabaseTest, SelectByNumberAndAliasKeepsEachAreasPointer) {
  db().go_to(3);
  db().select(2);
  // Opens the same table a second time, in area 2 under its own alias, so that the two pointers
  // can differ: 3 in area 1 and 5 in area 2.
  db().use("NAMES", "other");
  db().go_to(5);
  ASSERT_TRUE(db().select("names"));
  EXPECT_EQ(db().current_area_number(), 1);
  EXPECT_EQ(db().recno(), 3u);
  ASSERT_TRUE(db().select("OTHER"));
  EXPECT_EQ(db().recno(), 5u);
  EXPECT_FALSE(db().select("NOSUCH"));
  EXPECT_EQ(db().current_area_number(), 2);
}

TEST_F(DatabaseTest, FieldsReadBlankAtEndOfTable) {
  db().go_bottom();
  db().skip();
  ASSERT_TRUE(db().eof());
  EXPECT_EQ(db().recno(), 6u);
  EXPECT_EQ(db().field("NAME").as_text(), std::string(10, ' '));
  EXPECT_EQ(db().field("SIZE").as_double(), 0);
  EXPECT_TRUE(db().field("RELDATE").as_date().blank());
  EXPECT_EQ(db().field("NOTES").as_text(), "");
  EXPECT_EQ(db().field_bytes(db().field_slot("NAME")), std::string(10, ' '));
}

TEST_F(DatabaseTest, SkipFlagsAtBothEnds) {
  db().go_top();
  db().skip(-1);
  EXPECT_TRUE(db().bof());
  EXPECT_FALSE(db().eof());
  EXPECT_EQ(db().recno(), 1u);

  db().go_to(4);
  db().skip(3);  // past the last record
  EXPECT_TRUE(db().eof());
  db().skip(-1);  // from end of table to the last record
  EXPECT_FALSE(db().eof());
  EXPECT_EQ(db().recno(), 5u);
  // A jump too far back stops on record 1, and the next forward skip counts from there: 1 + 2 = 3.
  db().skip(-10);
  EXPECT_TRUE(db().bof());
  EXPECT_EQ(db().recno(), 1u);
  db().skip(2);
  EXPECT_FALSE(db().bof());
  EXPECT_EQ(db().recno(), 3u);
}

TEST_F(DatabaseTest, DeletedRecordsStayVisible) {
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  db().go_to(4);
  EXPECT_TRUE(db().deleted());
}

TEST_F(DatabaseTest, FilterCountsOnlyAdmittedRecordsAndSettingItDoesNotMove) {
  db().go_to(2);
  db().set_filter("SIZE < 0");  // records 2 and 5
  EXPECT_EQ(db().recno(), 2u);
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2, 5}));
  EXPECT_EQ(walk_back(), (std::vector<std::uint32_t>{5, 2}));
  db().go_top();
  db().skip(-1);  // backward past the first admitted record
  EXPECT_TRUE(db().bof());
  EXPECT_EQ(db().recno(), 2u);
  db().set_filter("");
  EXPECT_EQ(walk().size(), 5u);
}

TEST_F(DatabaseTest, FilterThatAdmitsNothingGivesEndOfTable) {
  db().set_filter("'QQQ' $ NAME");
  db().go_top();
  EXPECT_TRUE(db().eof());
  db().go_bottom();
  EXPECT_TRUE(db().eof());
  db().skip(-1);
  EXPECT_TRUE(db().eof());
}

TEST_F(DatabaseTest, FilterSeesMemoryValuesAfterFields) {
  db().memory().set("TEXT", T("NOTE"));
  db().memory().set("NAME", T("not the field"));
  db().set_filter("TEXT $ UPPE(NAME + NOTES)");
  // TEXT names no field, so it comes from memory as NOTE; only record 3, with the memo "third
  // note", contains that once upper-cased.
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{3}));
}

TEST_F(DatabaseTest, UnknownNameInFilterEndsTheProgram) {
  db().set_filter("NOSUCH = 'A'");
  // Setting the filter accepts the text as it stands; the unknown name surfaces when the first
  // move evaluates it.
  EXPECT_THROW(db().go_top(), ProgramExit);
  ASSERT_EQ(env.reporter.reports().size(), 1u);
  EXPECT_EQ(env.reporter.reports()[0].text, "undefined identifier NOSUCH");
}

TEST_F(DatabaseTest, IndexOrdersTextByteByByteWithEqualKeysInRecordOrder) {
  db().build_index("uppe(name)", "NAMEX");
  // The upper-cased keys of records 1 to 5 are ABE, ABCDE, ABC, ZED and ABC, so records 3 and 5
  // tie and 3 comes first.
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{3, 5, 2, 1, 4}));
  db().build_index("name", "RAW");
  // As raw bytes, capitals sort before small letters: ABCDE, Abc, abc, abe, zed.
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{2, 3, 5, 1, 4}));
}

TEST_F(DatabaseTest, IndexOrdersDatesOldestFirstWithBlankFirstAndNumbersWithNegatives) {
  db().build_index("reldate", "DATES");
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{3, 2, 5, 1, 4}));
  db().build_index("size", "SIZES");
  EXPECT_EQ(walk(), (std::vector<std::uint32_t>{5, 2, 4, 1, 3}));
}

struct SeekCase {
  const char* sought;
  bool softseek;
  bool found;
  std::uint32_t recno;  // 0: end of table
};

TEST_F(DatabaseTest, SeekWithExactnessOff) {
  env.write_table("KEYS", {{"NAME", 'C', 10, 0, 0}}, {{T("ABE")}, {T("ABCDE")}, {T("ABC")}, {T("XYZ")}});
  db().use("KEYS");
  // Key order is now ABC (3), ABCDE (2), ABE (1), XYZ (4). A soft seek for ABD therefore lands on
  // ABE, record 1.
  db().build_index("name", "KEYS");
  // The last four texts are longer than the key: they begin no key, not even
  // one equal to their first ten bytes, which a soft seek passes over.
  const SeekCase kCases[] = {
      {"ABC", false, true, 3},
      {"ABCD", false, true, 2},
      {"", false, true, 3},
      {"ABD", false, false, 0},
      {"ABD", true, false, 1},
      {"ZZZ", true, false, 0},
      {"AB", false, true, 3},
      {"ABE       ", false, true, 1},
      {"abc", false, false, 0},
      {"A", true, true, 3},
      {"ABE       X", false, false, 0},
      {"ABC       Z", true, false, 2},
      {"ABCDE     Z", true, false, 1},
      {"XYZ       A", true, false, 0},
  };
  for (const auto& c : kCases) {
    db().set_softseek(c.softseek);
    // Record 4 is the answer to none of the cases, so a seek that leaves the pointer where it was
    // cannot pass.
    db().go_to(4);
    EXPECT_EQ(db().seek(T(c.sought)), c.found) << c.sought;
    EXPECT_EQ(db().found(), c.found) << c.sought;
    EXPECT_EQ(db().eof(), c.recno == 0) << c.sought;
    if (c.recno) {
      EXPECT_EQ(db().recno(), c.recno) << c.sought;
    }
  }
}

TEST_F(DatabaseTest, SeekADateWithSoftSeek) {
  db().build_index("reldate", "DATES");
  EXPECT_TRUE(db().seek(D(1989, 5, 5)));
  EXPECT_EQ(db().recno(), 2u);
  db().set_softseek(true);
  // No record has this date. The soft seek stops on the next later one, 1 January 1990 in record
  // 1, yet still returns false.
  EXPECT_FALSE(db().seek(D(1989, 6, 1)));
  EXPECT_EQ(db().recno(), 1u);
  EXPECT_TRUE(db().seek(Value::date(Date())));
  EXPECT_EQ(db().recno(), 3u);
}

TEST_F(DatabaseTest, SeekSkipsRecordsTheFilterRefuses) {
  db().build_index("uppe(name)", "NAMEX");
  db().set_filter("SIZE < 0");
  // Record 3 comes first under the key ABC, but its size of 12 is refused, so the seek goes on to
  // record 5 with size -20.
  EXPECT_TRUE(db().seek(T("ABC")));
  EXPECT_EQ(db().recno(), 5u);
  EXPECT_FALSE(db().seek(T("ABE")));
  EXPECT_TRUE(db().eof());
}

TEST_F(DatabaseTest, SetIndexGoesToFirstInKeyOrderAndClosingItDoesNotMove) {
  db().build_index("uppe(name)", "NAMEX");
  db().close_indexes();
  db().go_to(4);
  db().set_index("namex");
  EXPECT_EQ(db().recno(), 3u);
  db().skip();
  EXPECT_EQ(db().recno(), 5u);
  db().close_indexes();
  EXPECT_EQ(db().recno(), 5u);
  // By key the record before 5 would be 3; by record number it is 4.
  db().skip(-1);  // natural order now
  EXPECT_EQ(db().recno(), 4u);
}

}  // namespace
}  // namespace tarsel::tables
