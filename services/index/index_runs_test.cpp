// An index built through sorted runs on disk is byte for byte the one an
// in-memory build writes, for every shape of keys and any number of runs,
// and the run file is gone after every ending.
#include "services/index/index_runs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "services/index/index_file.h"
#include "tests/support/temp_dir.h"

namespace tarsel::tables {
namespace {
namespace fs = std::filesystem;

struct RunsCase {
  const char* name;
  std::size_t width;
  std::vector<std::string> keys;  // each `width` bytes
  std::size_t budget;             // bytes
};

// `count` keys of `width` bytes drawn from `distinct` values.
std::vector<std::string> drawn_keys(std::size_t count, std::size_t width, unsigned distinct, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    std::string key(width, ' ');
    const unsigned value = random() % distinct;
    for (std::size_t b = 0; b < width && b < 4; ++b) key[b] = static_cast<char>('A' + (value >> (5 * b)) % 32);
    keys.push_back(key);
  }
  return keys;
}

// The same, the drawn bytes after a first eight that every key shares.
std::vector<std::string> keys_alike_at_first(std::size_t count, std::size_t width, unsigned distinct, unsigned seed) {
  std::vector<std::string> keys = drawn_keys(count, width - 8, distinct, seed);
  for (std::string& key : keys) key = "SAMEHEAD" + key;
  return keys;
}

std::vector<std::string> same_key(std::size_t count, std::size_t width) {
  return std::vector<std::string>(count, std::string(width, 'Q'));
}

std::string joined(const std::vector<std::string>& keys) {
  std::string all;
  for (const std::string& k : keys) all += k;
  return all;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

RunsBuild build_of(const RunsCase& c, const std::string& keys) {
  RunsBuild build{"uppe(name)", KeyType::kText, c.width, c.keys.size(), 2, c.budget, {}};
  build.keys_of = [&keys, width = c.width](std::size_t from, std::size_t to, char* out) {
    std::memcpy(out, keys.data() + from * width, (to - from) * width);
  };
  return build;
}

// Budgets of one record a run (1 byte), a few records a run, and many.
const std::vector<RunsCase> kCases = {
    {"empty table", 10, {}, 1},
    {"one key", 10, {"ALPHA     "}, 1},
    {"runs of one key, descending", 4, {"DDDD", "CCCC", "BBBB", "AAAA", "AAAA"}, 1},
    {"equal keys across every run boundary", 6, same_key(50, 6), 200},
    {"equal keys in runs of one", 6, same_key(7, 6), 1},
    {"short keys, many runs", 8, drawn_keys(5000, 8, 300, 1), 2000},
    {"keys of up to 32 bytes, many runs", 20, drawn_keys(5000, 20, 100, 2), 5000},
    {"long keys, many runs", 60, drawn_keys(3000, 60, 50, 3), 8000},
    {"one-byte keys", 1, drawn_keys(4000, 1, 5, 4), 700},
    {"keys alike in their first eight bytes", 12, keys_alike_at_first(3000, 12, 40, 8), 3000},
    {"long keys alike in their first eight bytes", 40, keys_alike_at_first(2000, 40, 40, 9), 6000},
    {"budget larger than the keys", 12, drawn_keys(100, 12, 10, 5), std::size_t{1} << 30},
};

TEST(IndexRuns, TheIndexIsTheOneAnInMemoryBuildWrites) {
  for (const RunsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempDir memory_dir, runs_dir;
    const std::string keys = joined(c.keys);
    const IndexFile in_memory = IndexFile::from_keys("uppe(name)", KeyType::kText, c.width, keys, 2);
    ASSERT_TRUE(in_memory.write(memory_dir / "NAME.NTX").ok());
    const Status s = write_index_through_runs(runs_dir / "NAME.NTX", build_of(c, keys), nullptr);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(testing::read_file(runs_dir / "NAME.NTX"), testing::read_file(memory_dir / "NAME.NTX"));
    EXPECT_EQ(files_in(runs_dir.path()), std::vector<std::string>{"NAME.NTX"}) << "no run file is left";
  }
}

TEST(IndexRuns, TheSmallBudgetsMakeManyRuns) {
  EXPECT_EQ(run_records(1, 4), 1u);
  EXPECT_GT(5000 / run_records(2000, 8), 50u);
  EXPECT_GT(3000 / run_records(8000, 60), 10u);
}

// A write that fails, whether of a run or of the index, fails the build as
// a failed index write does, leaves no file behind and keeps the old index.
TEST(IndexRuns, AFailedWriteIsTheIndexWriteFailureAndLeavesNothingBehind) {
  const RunsCase c{"many runs", 8, drawn_keys(2000, 8, 100, 6), 1500};
  const std::string keys = joined(c.keys);
  const IndexFile in_memory = IndexFile::from_keys("uppe(name)", KeyType::kText, c.width, keys, 1);
  for (int error : {EIO, ENOSPC}) {
    // The first run write, a later one, the index's header, its merged entries.
    for (long writes_before : {0L, 3L, 50L, 200L}) {
      SCOPED_TRACE(::testing::Message() << "error " << error << " after " << writes_before << " writes");
      testing::TempDir dir;
      testing::write_file(dir / "NAME.NTX", "old index");
      platform::FileFaults faults;
      faults.fail_writes(error, "NAME.NTX", writes_before);
      const Status s = write_index_through_runs(dir / "NAME.NTX", build_of(c, keys), &faults);
      platform::FileFaults same;
      same.fail_writes(error, "NAME.NTX");
      const Status expected = in_memory.write(dir / "NAME.NTX", &same);
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.kind(), expected.kind());
      EXPECT_EQ(s.message(), expected.message());
      EXPECT_EQ(testing::read_file(dir / "NAME.NTX"), "old index");
      EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"NAME.NTX"});
    }
  }
}

// Every write of a run and of the index asks the faults: a rule that lets
// more writes through than the build makes counts them all.
TEST(IndexRuns, EveryRunWriteAndEveryIndexWriteAsksTheFaults) {
  const RunsCase c{"many runs", 8, drawn_keys(2000, 8, 100, 7), 1500};
  const std::string keys = joined(c.keys);
  testing::TempDir dir;
  constexpr long kAllowed = 100000;
  platform::FileFaults faults;
  faults.fail_writes(EIO, "NAME.NTX", kAllowed);
  ASSERT_TRUE(write_index_through_runs(dir / "NAME.NTX", build_of(c, keys), &faults).ok());
  const std::size_t runs = (c.keys.size() + run_records(c.budget, c.width) - 1) / run_records(c.budget, c.width);
  const std::size_t blocks = (c.keys.size() + written_block_entries(c.budget, c.width) - 1) /
                             written_block_entries(c.budget, c.width);
  ASSERT_GT(runs, 10u);
  // The runs, the header and the expression, the keys and record numbers
  // of each block, the copy of the record numbers.
  const std::size_t asked = runs + 2 + 2 * blocks + 1;
  EXPECT_EQ(faults.to_environment_value(), "EIO,NAME.NTX," + std::to_string(kAllowed - static_cast<long>(asked)));
}

}  // namespace
}  // namespace tarsel::tables
