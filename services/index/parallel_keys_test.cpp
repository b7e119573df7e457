#include "services/index/parallel_keys.h"

#include <gtest/gtest.h>

#include <random>

#include "services/index/index_file.h"
#include "services/tables/parallel_parts.h"
#include "services/tables/table_test_env.h"

namespace tarsel::tables {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;

// Few distinct values, so that many keys are equal; blank dates among the
// dates.
std::vector<Value> random_row(std::mt19937& random) {
  static const char* const kWords[] = {"", "a", "AB", "ab c", "Zz", "zebra", "~ q"};
  const auto word = [&] { return Value::text(kWords[random() % std::size(kWords)]); };
  const Value date = random() % 4 ? D(1990 + static_cast<int>(random() % 3), 1, 1) : Value::date(Date());
  return {word(), word(), word(), date, N(static_cast<double>(random() % 5) - 2)};
}

// A key of each width class (one word, up to 32 bytes, longer), a date and
// a number.
const char* const kExpressions[] = {"code", "uppe(code)+title", "notes+uppe(title)", "reldate", "disknum"};

// The keys of every record as a build reading them one by one makes them.
std::string keys_record_by_record(const DirectKey& key, const Table& table) {
  std::string keys;
  for (std::uint32_t r = 1; r <= table.record_count(); ++r)
    append_direct_key(key, table, table.record(r), keys);
  return keys;
}

// The whole file of an index.
std::string image_of(const IndexFile& index, const testing::TempDir& dir) {
  if (!index.write(dir / "IMAGE.NTX").ok()) return "not written";
  return dir.read("IMAGE.NTX");
}

TEST(ParallelKeysTest, KeysAndIndexesAreThoseOfAOneThreadBuild) {
  for (std::size_t records : {0u, 1u, 5u, 3000u}) {
    std::mt19937 random(static_cast<unsigned>(records));
    std::vector<std::vector<Value>> rows;
    for (std::size_t r = 0; r < records; ++r) rows.push_back(random_row(random));
    TableTestEnv env;
    env.write_table("CAT",
                    {{"CODE", 'C', 5, 0, 0},
                     {"TITLE", 'C', 12, 0, 0},
                     {"NOTES", 'C', 40, 0, 0},
                     {"RELDATE", 'D', 8, 0, 0},
                     {"DISKNUM", 'N', 4, 0, 0}},
                    rows);
    env.db.use("CAT");
    const Table& table = env.db.area().table();
    for (const char* expression : kExpressions) {
      const std::optional<DirectKey> key = direct_key(expression, table);
      ASSERT_TRUE(key) << expression;
      const std::string expected = keys_record_by_record(*key, table);
      ASSERT_EQ(expected.size(), records * key->width);
      const std::string one_thread =
          image_of(IndexFile::from_keys(expression, key->type, key->width, expected, 1), env.dir);
      for (std::size_t threads : {1u, 2u, 3u, 8u}) {
        for (bool release_behind : {false, true}) {
          SCOPED_TRACE(std::string(expression) + ", " + std::to_string(records) + " records, " +
                       std::to_string(threads) + " threads" + (release_behind ? ", releasing" : ""));
          const platform::LargeBuffer made =
              direct_keys_of_records(*key, table, KeyingOptions{threads, release_behind});
          const std::string_view keys(made.data(), made.size());
          ASSERT_EQ(keys, expected);
          const IndexFile index = IndexFile::from_keys(expression, key->type, key->width, keys, threads);
          EXPECT_EQ(image_of(index, env.dir), one_thread);
        }
      }
    }
  }
}

// A table large enough for the build to key and sort on every core: the
// index is the one that the evaluated key (no direct key) gives.
TEST(ParallelKeysTest, BuildOfALargeTableGivesTheOrderOfTheEvaluatedKey) {
  std::mt19937 random(7);
  std::vector<std::vector<Value>> rows;
  for (std::size_t r = 0; r < 2 * kItemsPerThread + 7; ++r) {
    std::vector<Value> row = random_row(random);
    rows.push_back({row[0], row[1]});
  }
  TableTestEnv env;
  env.write_table("CAT", {{"CODE", 'C', 5, 0, 0}, {"TITLE", 'C', 12, 0, 0}}, rows);
  env.db.use("CAT");
  env.db.build_index("uppe(code)+title", "DIRECT");
  env.db.build_index("uppe(substr(code, 1, 5))+title", "EVALUATED");
  IndexFile direct, evaluated;
  ASSERT_TRUE(IndexFile::read(env.dir / "DIRECT.NTX", direct, kAnyTableSize).ok());
  ASSERT_TRUE(IndexFile::read(env.dir / "EVALUATED.NTX", evaluated, kAnyTableSize).ok());
  ASSERT_EQ(direct.size(), rows.size());
  ASSERT_EQ(evaluated.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(direct.recno(i), evaluated.recno(i)) << "entry " << i;
    ASSERT_EQ(direct.key(i), evaluated.key(i)) << "entry " << i;
  }
}

}  // namespace
}  // namespace tarsel::tables
