#include <gtest/gtest.h>

#include <cstdio>

#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

// Records are read through the map when next to the one read before and
// from the file into a few buffers when far from it; every way gives the
// record's bytes as they are on the disk now.
class RecordReadsTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kRecords = 3000;
  void SetUp() override {
    std::vector<std::vector<Value>> rows;
    for (std::uint32_t r = 1; r <= kRecords; ++r) rows.push_back({Value::text(name_of(r))});
    env.write_table("BIG", {{"NAME", 'C', 8, 0, 0}}, rows);
    env.db.use("BIG");
  }
  static std::string name_of(std::uint32_t r) {
    char s[16];
    std::snprintf(s, sizeof s, "R%07u", static_cast<unsigned>(r));
    return s;
  }
  std::string name_at(const Table& t, std::uint32_t r) { return std::string(t.raw_field(t.record(r), 0)); }
  TableTestEnv env;
};

TEST_F(RecordReadsTest, InOrderOutOfOrderAndBackAgainGiveEachRecord) {
  const Table& t = env.db.area().table();
  const std::uint32_t kOrder[] = {1, 2, 3, 2500, 2501, 7, 2999, 3000, 2999, 1500, 1500, 8, 2500, 4, 5, 6};
  for (std::uint32_t r : kOrder) EXPECT_EQ(name_at(t, r), name_of(r)) << r;
  for (std::uint32_t r = kRecords; r > 97; r -= 97) EXPECT_EQ(name_at(t, r), name_of(r)) << r;
}

TEST_F(RecordReadsTest, ARecordReadFromFarAwayStaysValidWhileFewOthersAreRead) {
  const Table& t = env.db.area().table();
  const std::string_view first = t.record(1000);
  const std::string kept(first);
  for (std::uint32_t i = 1; i < Table::kRecentRecords; ++i) (void)t.record(1000 + 100 * i);
  EXPECT_EQ(first, kept);
}

}  // namespace
}  // namespace tarsel::tables
