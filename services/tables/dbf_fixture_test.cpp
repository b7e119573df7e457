// The fixture catalogue was written by an independent dBASE writer; every
// field of every record must read as its EXPECTED.json says.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "services/tables/table_test_env.h"
#include "tests/support/json_reader.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

using testing::Json;

// Text as the second reader decodes it: ASCII as it is, the upper half
// through code page 437.
std::string decode(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes)
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      platform::append_utf8(out, platform::cp437_to_unicode(c));
  return out;
}

// The form in which EXPECTED.json writes dates. A blank date would come out as zeros, so
// expect_field() tests for blank before calling this.
std::string iso(Date d) {
  int y = 0, m = 0, day = 0;
  d.ymd(y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
  return buf;
}

// The test parameter is a table's name, used both to open the table and to find its entry in
// EXPECTED.json.
class FixtureCatalogueTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testing::copy_fixture_catalogue(env.dir.path(), true);
    expected =
        testing::parse_json(testing::read_file(testing::fixtures_dir() / "catalogue" / "EXPECTED.json"));
  }
  // Checks one field of the current record, so the caller must already stand on record `recno`;
  // the number itself only labels a failure.
  void expect_field(const DbfField& f, int slot, const Json& want, std::uint32_t recno) {
    const std::string where = std::string(GetParam()) + " record " + std::to_string(recno) + " " + f.name;
    const std::string_view bytes = env.db.field_bytes(slot);
    const Value v = env.db.field_value(slot);
    switch (f.type) {
      case 'C':
        // Stored character fields are padded with blanks to their width, and the expected texts
        // are not, so the padding is trimmed before comparing.
        EXPECT_EQ(decode(std::string(util::trim_right(bytes))), want.string) << where;
        break;
      case 'M':
        // For a memo the bytes are the text itself and are compared untrimmed; a null stands for
        // an empty memo.
        EXPECT_EQ(decode(bytes), want.is_null() ? "" : want.string) << where;
        break;
      case 'N':
        // A null number is checked on the stored bytes, which must be blank, so that it cannot be
        // mistaken for a stored zero.
        if (want.is_null())
          EXPECT_EQ(util::trim_right(bytes), "") << where;
        else
          EXPECT_EQ(v.as_double(), want.number) << where;
        break;
      case 'D':
        if (want.is_null())
          EXPECT_TRUE(v.as_date().blank()) << where;
        else
          EXPECT_EQ(iso(v.as_date()), want.string) << where;
        break;
      default:
        // A field type without a comparison here fails the test instead of passing unchecked.
        ADD_FAILURE() << "unexpected field type " << f.type;
    }
  }
  TableTestEnv env;
  Json expected;
};

TEST_P(FixtureCatalogueTest, EveryFieldOfEveryRecordReadsAsWritten) {
  const Json& table = expected[GetParam()];
  env.db.use(GetParam());
  const auto& fields = env.db.area().table().fields();
  // Stops the test on a different field count, since the loops below use one index for both lists.
  ASSERT_EQ(fields.size(), table["fields"].array.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Json& f = table["fields"][i];
    EXPECT_EQ(fields[i].name, f["name"].string);
    EXPECT_EQ(std::string(1, fields[i].type), f["type"].string);
    EXPECT_EQ(fields[i].length, f["length"].number);
    EXPECT_EQ(fields[i].decimals, f["decimal_count"].number);
  }
  const auto& records = table["records"].array;
  ASSERT_EQ(env.db.record_count(), records.size());
  std::uint32_t recno = 0;
  for (env.db.go_top(); !env.db.eof(); env.db.skip()) {
    // Record numbers start at 1 and the expected list at 0: the first pass takes entry 0 and
    // leaves recno at 1, ready for the next check.
    const Json& want = records.at(recno++);
    ASSERT_EQ(env.db.recno(), recno);
    EXPECT_EQ(env.db.deleted(), want["_deleted"].boolean) << "record " << recno;
    for (std::size_t i = 0; i < fields.size(); ++i)
      expect_field(fields[i], static_cast<int>(i), want[fields[i].name], recno);
  }
  // Catches a walk that ended before the last record, which the checks inside the loop would not
  // notice.
  EXPECT_EQ(recno, records.size());
}

INSTANTIATE_TEST_SUITE_P(AllTables, FixtureCatalogueTest, ::testing::Values("TARSEL", "DBTYPES", "MORERECS"));

}  // namespace
}  // namespace tarsel::tables
