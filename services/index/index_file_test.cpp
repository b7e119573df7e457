#include "services/index/index_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/program_exit.h"
#include "services/tables/table_test_env.h"
#include "tests/support/mapped_resident.h"
#include "tests/support/planted_names.h"
#include "tests/support/temp_dir.h"
#include "util/little_endian.h"

namespace tarsel::tables {
namespace {

// Index files read here without the table they belong to.
constexpr std::uint64_t kAnyTableSize = std::uint64_t{1} << 32;

// A table of `count` records whose names run from N00000 upwards, indexed
// on the name into NAME.NTX.
class LargeIndexTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kRecords = IndexFile::kCheckedAtOpen + 1000;

  void SetUp() override {
    std::vector<std::vector<Value>> rows;
    char name[16];
    for (std::uint32_t r = 0; r < kRecords; ++r) {
      std::snprintf(name, sizeof name, "N%05u", static_cast<unsigned>(r));
      rows.push_back({Value::text(name)});
    }
    env.write_table("BIG", {{"NAME", 'C', 6, 0, 0}}, rows);
    env.db.use("BIG");
    env.db.build_index("name", "NAME");
    env.db.close_indexes();
  }
  // Puts `recno` into the record number of entry `entry` of NAME.NTX.
  void damage_entry(std::size_t entry, std::uint32_t recno) {
    std::string ix = env.dir.read("NAME.NTX");
    const std::size_t at = ix.size() - (kRecords - entry) * 4;
    util::put_le32(&ix[at], recno);
    env.dir.write("NAME.NTX", ix);
  }

  TableTestEnv env;
};

TEST_F(LargeIndexTest, ReadBackFromItsFileItHoldsTheBuiltOrder) {
  IndexFile ix;
  ASSERT_TRUE(IndexFile::read(env.dir / "NAME.NTX", ix, kAnyTableSize).ok());
  ASSERT_EQ(ix.size(), kRecords);
  EXPECT_EQ(ix.expression(), "name");
  for (std::size_t i : {std::size_t{0}, std::size_t{4095}, std::size_t{4096}, std::size_t{kRecords - 1}}) {
    EXPECT_EQ(ix.recno(i), i + 1);
    EXPECT_EQ(ix.position_of(static_cast<std::uint32_t>(i + 1)), i);
  }
  // The seek reads keys from the file: probes far apart, then a stretch.
  const struct {
    const char* sought;
    std::size_t position;
  } kSeeks[] = {{"", 0},
                {"N", 0},
                {"N00000", 0},
                {"N04500", 4500},
                {"N045", 4500},
                {"N0450", 4500},
                {"N05095", kRecords - 1},
                {"N05096", kRecords},
                {"O", kRecords},
                {"M", 0},
                {"N01", 1000}};
  for (const auto& c : kSeeks) {
    EXPECT_EQ(ix.lower_bound(c.sought), c.position) << c.sought;
    EXPECT_EQ(ix.key_starts_with(c.position, c.sought), c.position < kRecords && c.sought[0] != 'M')
        << c.sought;
  }
}

// Opening checks only the first entries, so that it costs the same for any
// size; a damaged record number further on is reported where it is reached.
TEST_F(LargeIndexTest, DamagedRecordNumberPastTheCheckedEntriesIsReportedWhereReached) {
  for (std::uint32_t bad : {0u, kRecords + 1}) {
    damage_entry(kRecords - 1, bad);
    IndexFile ix;
    ASSERT_TRUE(IndexFile::read(env.dir / "NAME.NTX", ix, kAnyTableSize).ok());
    EXPECT_EQ(ix.recno(0), 1u);
    EXPECT_THROW(ix.recno(kRecords - 1), IndexCorrupted);
    EXPECT_THROW(ix.position_of(1), IndexCorrupted);  // it reads every entry

    env.db.set_index("NAME");  // stands on the first entry
    EXPECT_EQ(env.db.recno(), 1u);
    EXPECT_THROW(env.db.go_bottom(), ProgramExit);
    ASSERT_FALSE(env.reporter.reports().empty());
    EXPECT_EQ(env.reporter.reports().back().text, "index file corrupted");
  }
}

TEST_F(LargeIndexTest, AnIndexCountingMoreEntriesThanItsTableHasRecordsIsRefusedAtOpen) {
  IndexFile ix;
  EXPECT_TRUE(IndexFile::read(env.dir / "NAME.NTX", ix, kRecords).ok());
  EXPECT_EQ(IndexFile::read(env.dir / "NAME.NTX", ix, kRecords - 1).kind(), Status::Kind::kCorruption);
  // The table's work area holds fewer records than the index counts.
  env.dir.write("SMALL.DBF", env.dir.read("BIG.DBF").substr(0, env.db.area().table().header().header_length + 10 * 7));
  env.db.use("SMALL");
  EXPECT_THROW(env.db.set_index("NAME"), ProgramExit);
  EXPECT_EQ(env.reporter.reports().back().text, "index file corrupted");
  EXPECT_EQ(env.db.damaged_index(), env.dir / "NAME.NTX");
}

TEST_F(LargeIndexTest, DamagedRecordNumberAmongTheCheckedEntriesIsRefusedAtOpen) {
  damage_entry(IndexFile::kCheckedAtOpen - 1, 0);
  IndexFile ix;
  EXPECT_EQ(IndexFile::read(env.dir / "NAME.NTX", ix, kAnyTableSize).kind(), Status::Kind::kCorruption);
}

// A look-up opens the index, stands on its first entry and seeks: each
// reads the few entries it needs from the file and maps none, so that it
// costs the same for any size (a page fault maps the pages around it as
// well, and closing the index gives them back). Steps go through the map.
TEST_F(LargeIndexTest, ALookUpMapsNoPageOfTheIndexAndStepsDo) {
  env.db.set_index("NAME");
  ASSERT_TRUE(env.db.seek(Value::text("N04500")));
  EXPECT_EQ(env.db.recno(), 4501u);
  EXPECT_EQ(testing::mapped_resident_kb(env.dir / "NAME.NTX"), 0u);
  env.db.skip();
  EXPECT_EQ(env.db.recno(), 4502u);
  EXPECT_GT(testing::mapped_resident_kb(env.dir / "NAME.NTX"), 0u);
}

// Stepping from a seek and going to a record by number need no table of
// every record's position: the work area keeps the position it stands at.
TEST_F(LargeIndexTest, SteppingAfterSeekAndGoToFollowsTheIndexOrder) {
  env.db.set_index("NAME");
  ASSERT_TRUE(env.db.seek(Value::text("N04999")));
  env.db.skip();
  EXPECT_EQ(env.db.recno(), 5001u);
  env.db.go_to(3);
  env.db.skip(-1);
  EXPECT_EQ(env.db.recno(), 2u);
  env.db.go_to(kRecords);
  env.db.skip();
  EXPECT_TRUE(env.db.eof());
}

// Keys of `width` bytes from few letters, so that many share their first
// bytes, and high bytes that must order after every letter; with `shared`,
// each is one of 40 such keys, so that most are equal to many others.
std::string random_keys(std::size_t count, std::size_t width, bool shared, std::mt19937& random) {
  const char kBytes[] = {' ', 'A', 'B', 'a', '\x80', '\xFF'};
  std::string made;
  for (std::size_t i = 0; i < (shared ? 40 : count) * width; ++i)
    made += kBytes[random() % (i % width < 2 ? 2 : 6)];
  if (!shared) return made;
  std::string keys;
  for (std::size_t i = 0; i < count; ++i) keys += made.substr(random() % 40 * width, width);
  return keys;
}

// Every sort path (one-word keys, keys of up to 32 bytes, longer ones), on
// one thread and on several, against a stable sort by bytes. Few keys leave
// some threads with one key or none. The file is the same byte for byte on
// any number of threads.
TEST(IndexFromKeys, OrdersByBytesWithEqualKeysInRecordOrderOnAnyNumberOfThreads) {
  testing::TempDir dir;
  for (std::size_t width : {1u, 3u, 8u, 10u, 17u, 31u, 32u, 40u})
    for (bool shared : {false, true})
      for (std::size_t count : {0u, 1u, 2u, 5u, 20000u}) {
        std::mt19937 random(static_cast<unsigned>(width * 100 + count));
        const std::string keys = random_keys(count, width, shared, random);
        std::vector<std::uint32_t> expected(count);
        for (std::uint32_t i = 0; i < count; ++i) expected[i] = i + 1;
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
          return std::memcmp(keys.data() + (a - 1) * width, keys.data() + (b - 1) * width, width) < 0;
        });
        for (std::size_t threads : {1u, 2u, 3u, 8u}) {
          SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(count) +
                       (shared ? " shared" : "") + " keys, " + std::to_string(threads) + " threads");
          const IndexFile ix = IndexFile::from_keys("k", KeyType::kText, width, keys, threads);
          ASSERT_EQ(ix.size(), count);
          ASSERT_EQ(ix.key_width(), width);
          for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(ix.recno(i), expected[i]) << "entry " << i;
            ASSERT_EQ(ix.key(i), std::string_view(keys).substr((expected[i] - 1) * width, width))
                << "entry " << i;
          }
          ASSERT_TRUE(ix.write(dir / (std::to_string(threads) + ".NTX")).ok());
          EXPECT_EQ(dir.read(std::to_string(threads) + ".NTX"), dir.read("1.NTX"));
        }
      }
}

TEST(IndexFileWrite, RemovesTheTempFilesOfKilledWritersOnly) {
  testing::TempDir dir;
  // pid 1 always runs; the largest pid number is never given out.
  for (const char* name :
       {"NAME.NTX.tmp2147483646", "NAME.NTX.tmp1", "NAME.NTX.tmpnotes", "TYPE.NTX.tmp2147483646"})
    dir.write(name, "partial");
  const IndexFile ix = IndexFile::from_keys("name", KeyType::kText, 3, "BBBAAA");
  ASSERT_TRUE(ix.write(dir / "NAME.NTX").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "NAME.NTX.tmp2147483646"));
  EXPECT_TRUE(std::filesystem::exists(dir / "NAME.NTX.tmp1"));
  EXPECT_TRUE(std::filesystem::exists(dir / "NAME.NTX.tmpnotes"));
  EXPECT_TRUE(std::filesystem::exists(dir / "TYPE.NTX.tmp2147483646"));  // another index's, left to its write
  IndexFile back;
  ASSERT_TRUE(IndexFile::read(dir / "NAME.NTX", back, kAnyTableSize).ok());
  EXPECT_EQ(back.recno(0), 2u);
}

// A disc can hold links named like the temporary file of every process
// ("TYPE.NTX.tmp<pid>") and at the index's own name; the start-up build
// must write neither through them.
TEST(IndexFileWrite, PlantedTemporaryOrIndexNameIsNeverWrittenThrough) {
  for (const testing::Planted kind : testing::kEveryPlanted) {
    SCOPED_TRACE(testing::describe(kind));
    testing::TempDir dir, outside;
    testing::plant(kind, dir / ("TYPE.NTX.tmp" + std::to_string(::getpid())), outside / "TEMP-VICTIM");
    testing::plant(kind, dir / "TYPE.NTX", outside / "INDEX-VICTIM");
    const IndexFile ix = IndexFile::from_keys("type", KeyType::kText, 3, "BBBAAA");
    ASSERT_TRUE(ix.write(dir / "TYPE.NTX").ok());
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "TEMP-VICTIM"));
    EXPECT_TRUE(testing::victim_untouched(kind, outside / "INDEX-VICTIM"));
    EXPECT_TRUE(testing::own_plain_file(dir / "TYPE.NTX"));
    IndexFile back;
    EXPECT_TRUE(IndexFile::read(dir / "TYPE.NTX", back, kAnyTableSize).ok());
  }
}

}  // namespace
}  // namespace tarsel::tables
