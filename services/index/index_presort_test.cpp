#include "services/index/index_presort.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "services/tables/table_test_env.h"
#include "tests/support/temp_dir.h"

namespace tarsel::tables {
namespace {

using testing::read_file;

std::string random_word(std::mt19937& rng) {
  static constexpr char kLetters[] = "aAbBzZ 09~";
  std::string s(rng() % 9, ' ');
  for (char& c : s) c = kLetters[rng() % 10];
  return s;
}

// The keys of direct fields, in and out of upper case, and dates, blank
// ones among them, a join; the last is no direct key and is left to the build.
const char* const kExpressions[] = {"uppe(name)", "name", "UPPER( name )", "reldate", "name+name", "dtos(reldate)"};

TEST(IndexPresortTest, PresortedIndexesAreTheFilesAnOrdinaryBuildWrites) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<Value>> rows;
    for (std::size_t r = rng() % 400; r > 0; --r) {
      const int year = 1900 + static_cast<int>(rng() % 150);
      rows.push_back({Value::text(random_word(rng)),
                      rng() % 5 ? D(year, 1 + static_cast<int>(rng() % 12), 1) : Value::date(Date())});
    }
    TableTestEnv env;
    env.write_table("CAT", {{"NAME", 'C', 8, 0, 0}, {"RELDATE", 'D', 8, 0, 0}}, rows);
    env.db.use("cat");
    const std::vector<std::string> expressions(std::begin(kExpressions), std::end(kExpressions));
    IndexPresort presort(env.db.area().table(), expressions, env.db.index_memory());
    for (std::size_t i = 0; i < expressions.size(); ++i) {
      env.db.build_index(expressions[i], "ONE");
      std::optional<IndexFile> presorted = presort.take(i);
      EXPECT_EQ(presorted.has_value(), i + 1 < expressions.size()) << expressions[i];
      env.db.build_index(expressions[i], "SIDE", std::move(presorted));
      EXPECT_EQ(read_file(env.dir / "SIDE.NTX"), read_file(env.dir / "ONE.NTX"))
          << expressions[i] << ", seed " << seed;
    }
  }
}

// Each build has its share of the cores, the widest keys the cores left
// over; never fewer than one thread.
TEST(IndexPresortTest, BuildsShareTheCores) {
  const struct {
    std::vector<std::size_t> widths;
    std::size_t cores;
    std::vector<std::size_t> threads;
  } kCases[] = {
      {{3, 31, 30, 8, 8, 8}, 15, {2, 3, 3, 3, 2, 2}},
      {{3, 31, 30, 8, 8, 8}, 12, {2, 2, 2, 2, 2, 2}},
      {{3, 31, 30, 8, 8, 8}, 4, {1, 1, 1, 1, 1, 1}},
      {{3, 31}, 1, {1, 1}},
      {{10}, 15, {15}},
      {{}, 15, {}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IndexPresort::threads_of_builds(c.widths, c.cores), c.threads) << c.cores << " cores";
}

}  // namespace
}  // namespace tarsel::tables
