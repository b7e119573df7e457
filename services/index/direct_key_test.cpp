/*
 * Checks that keys read straight from record bytes equal those made by evaluating the expression.
 * Tables are written to a test directory and opened; for each record the cursor is moved for the
 * evaluator, while the direct path takes the same record's bytes from the table. The two results
 * are then compared byte for byte. A last test lists expressions that must yield no direct key.
 */
#include "services/index/direct_key.h"

#include <gtest/gtest.h>

#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

// Texts in both cases, with blanks, accents and digits; dates valid, blank
// and damaged.
class DirectKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.write_table("CAT",
                    {{"NAME", 'C', 12, 0, 0},
                     {"CATNAME", 'C', 8, 0, 0},
                     {"RELDATE", 'D', 8, 0, 0},
                     {"DISKNUM", 'N', 3, 0, 0}},
                    {{T("alpha Beta"), T("abc"), D(1999, 12, 31), N(1)},
                     {T("ALPHA"), T("ABD"), Value::date(Date()), N(2)},
                     {T(" lead blank"), T("z9"), D(2001, 2, 3), N(3)},
                     {T("\x84mlaut zz"), T(""), D(1980, 1, 1), N(0)}});
    // Record 4's date: digits that are no date.
    std::string dbf = env.dir.read("CAT.DBF");
    // Found from the end of the file: four records of 32 bytes (one leading byte, then 12 + 8 + 8
    // + 3) and one closing byte make 129.
    const std::size_t header = dbf.size() - 1 - 4 * (1 + 12 + 8 + 8 + 3);
    // Skips three records, then 21 bytes of the fourth, to reach RELDATE; month 13 and day 40
    // cannot be a date.
    dbf.replace(header + 3 * 32 + 1 + 12 + 8, 8, "19991340");
    env.dir.write("CAT.DBF", dbf);
    env.db.use("CAT");
    env.db.go_to(4);
    EXPECT_TRUE(env.db.field("RELDATE").as_date().blank());
  }
  TableTestEnv env;
};

TEST_F(DirectKeyTest, GivesTheBytesOfTheEvaluatedKeyForEveryRecord) {
  for (const char* text : {"catname", "name", "uppe(name)", " UPPER( name ) ", "Uppe(catname)", "reldate",
                           "name+catname", "uppe(catname) + name", "disknum"}) {
    const Table& table = env.db.area().table();
    const auto direct = direct_key(text, table);
    ASSERT_TRUE(direct) << text;
    const Expression e = Expression::compile(text);
    for (std::uint32_t r = 1; r <= table.record_count(); ++r) {
      // evaluate() works on the current record, so the cursor has to move in step with the record
      // number given to append_direct_key().
      env.db.go_to(r);
      const Value v = e.evaluate(env.db);
      EXPECT_EQ(direct->type, key_type_of(v)) << text;
      EXPECT_EQ(direct->width, key_width_of(v)) << text;
      std::string evaluated, read;
      append_key(v, direct->type, direct->width, evaluated);
      append_direct_key(*direct, table, table.record(r), read);
      EXPECT_EQ(read, evaluated) << text << " record " << r;
    }
  }
}

// Upper case is given to a to z alone, whatever the bytes around them: a
// text of every byte value from 1 to 255, at every offset in a word.
TEST(DirectKeyUpperTest, OnlyAToZChangeForEveryByteValueAtEveryPlace) {
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  std::vector<std::vector<Value>> rows;
  // The 255 bytes are cut into eight pieces of at most 35, each stored behind 0 to 7 blanks: 64
  // rows. The longest text has 42 bytes, so the field of 43 holds it whole.
  for (std::size_t shift = 0; shift < 8; ++shift)
    for (std::size_t at = 0; at < every.size(); at += 35)
      rows.push_back({Value::text(std::string(shift, ' ') + every.substr(at, 35))});
  TableTestEnv env;
  env.write_table("WIDE", {{"TEXT", 'C', 43, 0, 0}}, rows);
  env.db.use("WIDE");
  const Table& table = env.db.area().table();
  const auto direct = direct_key("uppe(text)", table);
  ASSERT_TRUE(direct);
  const Expression e = Expression::compile("uppe(text)");
  for (std::uint32_t r = 1; r <= table.record_count(); ++r) {
    env.db.go_to(r);
    std::string evaluated, read;
    append_key(e.evaluate(env.db), direct->type, direct->width, evaluated);
    append_direct_key(*direct, table, table.record(r), read);
    EXPECT_EQ(read, evaluated) << "record " << r;
  }
}

// Several of these are near misses of accepted forms: a date or number inside a join, an empty
// side of "+", or UPPE() around a join.
TEST_F(DirectKeyTest, AnyOtherExpressionIsEvaluated) {
  for (const char* text : {"uppe(reldate)", "name+reldate", "name+", "+name", "uppe(name+catname)", "left(name,3)", "disknum+name", "uppe(disknum)", "nofield",
                           "uppe(nofield)", "uppe(name", "uppe()", "CAT->name", "dtos(reldate)"})
    EXPECT_FALSE(direct_key(text, env.db.area().table())) << text;
}

}  // namespace
}  // namespace tarsel::tables
