#include "services/index/index_presort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "services/index/index_budget.h"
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
      PresortedIndex presorted = presort.take(i);
      EXPECT_EQ(presorted.sorted.has_value(), i + 1 < expressions.size()) << expressions[i];
      env.db.build_index(expressions[i], "SIDE", std::move(presorted));
      EXPECT_EQ(read_file(env.dir / "SIDE.NTX"), read_file(env.dir / "ONE.NTX"))
          << expressions[i] << ", seed " << seed;
    }
  }
}

// A table of names drawn from a few values (so that equal keys meet at
// run boundaries) and dates, blank ones among them.
void write_names_and_dates(TableTestEnv& env, unsigned seed, std::size_t records) {
  std::mt19937 rng(seed);
  std::vector<std::vector<Value>> rows;
  for (std::size_t r = 0; r < records; ++r) {
    const int year = 1990 + static_cast<int>(rng() % 4);
    rows.push_back({Value::text(rng() % 3 ? random_word(rng) : "same"),
                    rng() % 5 ? D(year, 1 + static_cast<int>(rng() % 2), 1) : Value::date(Date())});
  }
  env.write_table("CAT", {{"NAME", 'C', 8, 0, 0}, {"RELDATE", 'D', 8, 0, 0}}, rows);
  env.db.use("cat");
}

// The files the builds through runs write: SIDE0.NTX, SIDE1.NTX, ...
IndexTargets side_files(TableTestEnv& env, std::size_t count) {
  IndexTargets targets{{}, &env.drives.faults()};
  for (std::size_t i = 0; i < count; ++i) targets.files.push_back(env.dir / ("SIDE" + std::to_string(i) + ".NTX"));
  return targets;
}

// The budget of runs of `records` records of every direct key of kExpressions.
std::size_t budget_of_runs(std::size_t records) {
  std::size_t one = 0;
  for (std::size_t width : {8, 8, 8, 8, 16}) one += run_bytes(1, width);
  return records * one;
}

std::vector<std::string> temporaries_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const std::string& name : testing::names_in(dir))
    if (name.find(".tmp") != std::string::npos) out.push_back(name);
  return out;
}

// The indexes written ahead, sorted in memory or, with a budget too small
// for all of them, through runs side by side, are put in place by the table
// services as the files an ordinary build writes. Once they are written no
// write is asked of them again: a fault on their names fails none of them.
TEST(IndexPresortTest, IndexesWrittenAheadAreTheFilesAnOrdinaryBuildWrites) {
  const std::vector<std::string> expressions(std::begin(kExpressions), std::end(kExpressions));
  // In memory (0), runs of one record, of a few records, of many; on one
  // core (each worker sorting several builds one after the other in the
  // same buffers), two, and as many as there are builds.
  for (std::size_t per_run : {0, 1, 3, 40}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const std::size_t cores = seed == 1 ? 1 : seed == 2 ? 2 : 8;
      SCOPED_TRACE(::testing::Message() << per_run << " records a run, seed " << seed << ", " << cores << " cores");
      TableTestEnv env;
      write_names_and_dates(env, seed, 150 + 37 * seed);
      IndexPresort presort(env.db.area().table(), expressions, per_run ? budget_of_runs(per_run) : kIndexMemoryCap,
                           side_files(env, expressions.size()), cores);
      for (std::size_t i = 0; i < expressions.size(); ++i) {
        PresortedIndex ahead = presort.take(i);
        EXPECT_EQ(ahead.sorted.has_value(), per_run == 0 && i + 1 < expressions.size());
        ASSERT_EQ(ahead.written.has_value(), i + 1 < expressions.size()) << expressions[i];
        env.db.build_index(expressions[i], "ONE");
        const std::string side = "SIDE" + std::to_string(i);
        if (ahead.written) env.drives.faults().fail_writes(EIO, side + ".NTX");
        env.db.build_index(expressions[i], side, std::move(ahead));
        env.drives.faults().clear();
        EXPECT_EQ(read_file(env.dir / (side + ".NTX")), read_file(env.dir / "ONE.NTX")) << expressions[i];
      }
      EXPECT_TRUE(temporaries_in(env.dir.path()).empty()) << "no run file or temporary is left";
      EXPECT_TRUE(env.reporter.lines().empty());
    }
  }
}

// A fault in a run write fails that index's writing alone, as the failed
// write of its file would fail, and the old file stays. An index that is
// not put in place leaves nothing behind either.
TEST(IndexPresortTest, AFailedRunWriteAndAnIndexLeftUnplacedLeaveNothingBehind) {
  const std::vector<std::string> expressions(std::begin(kExpressions), std::end(kExpressions));
  for (int error : {EIO, ENOSPC}) {
    // The first run write, and one after a few runs.
    for (long writes_before : {0L, 3L}) {
      SCOPED_TRACE(::testing::Message() << "error " << error << " after " << writes_before << " writes");
      TableTestEnv env;
      write_names_and_dates(env, 4, 300);
      for (const char* old : {"SIDE1.NTX", "SIDE2.NTX"}) testing::write_file(env.dir / old, "old index");
      env.drives.faults().fail_writes(error, "SIDE1.NTX", writes_before);
      platform::FileFaults same;
      same.fail_writes(error, "SIDE1.NTX");
      env.db.build_index(expressions[1], "ONE");
      IndexFile in_memory;
      ASSERT_TRUE(IndexFile::read(env.dir / "ONE.NTX", in_memory, env.db.record_count()).ok());
      const Status expected = in_memory.write(env.dir / "SIDE1.NTX", &same);
      {
        IndexPresort presort(env.db.area().table(), expressions, budget_of_runs(5),
                             side_files(env, expressions.size()));
        PresortedIndex failed = presort.take(1);
        ASSERT_TRUE(failed.written.has_value());
        EXPECT_EQ(failed.written->status().kind(), expected.kind());
        EXPECT_EQ(failed.written->status().message(), expected.message());
        EXPECT_EQ(failed.written->commit().message(), expected.message());
        ASSERT_TRUE(presort.take(0).written->commit().ok());
        PresortedIndex unplaced = presort.take(3);  // dropped; SIDE2.NTX is never taken
      }
      EXPECT_EQ(read_file(env.dir / "SIDE1.NTX"), "old index");
      EXPECT_EQ(read_file(env.dir / "SIDE2.NTX"), "old index");
      EXPECT_FALSE(std::filesystem::exists(env.dir / "SIDE3.NTX"));
      EXPECT_TRUE(std::filesystem::exists(env.dir / "SIDE0.NTX"));
      EXPECT_TRUE(temporaries_in(env.dir.path()).empty());
    }
  }
}

// An index whose writing ahead failed is handled as any failed index write:
// a file that could not be created is asked about, and a retry builds it
// anew in its turn.
TEST(IndexPresortTest, ARetryAfterAFailedWritingAheadBuildsTheIndexAnew) {
  TableTestEnv env;
  write_names_and_dates(env, 5, 200);
  env.db.build_index("uppe(name)", "ONE");
  env.db.set_index_memory(budget_of_runs(4));
  env.db.set_caller("CINDEX", 3);
  PresortedIndex ahead{KeyType::kText, 8, std::nullopt,
                       WrittenIndex(env.dir / "SIDE.NTX", Status::IoError("SIDE.NTX", 5), nullptr)};
  env.reporter.answer(true);
  env.db.build_index("uppe(name)", "SIDE", std::move(ahead));
  EXPECT_EQ(env.reporter.lines(), std::vector<std::string>{"Proc CINDEX line 3, open error SIDE.NTX (5)"});
  EXPECT_EQ(read_file(env.dir / "SIDE.NTX"), read_file(env.dir / "ONE.NTX"));
  EXPECT_TRUE(temporaries_in(env.dir.path()).empty());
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

// With fewer cores than builds, each core's worker takes the widest build
// left to the one with the fewest bytes of keys so far, and sorts its
// builds widest first; with as many cores, each build has a worker.
TEST(IndexPresortTest, BuildsShareTheWorkers) {
  const struct {
    std::vector<std::size_t> widths;
    std::size_t cores;
    std::vector<std::vector<std::size_t>> workers;
  } kCases[] = {
      {{10, 31, 30, 8, 8, 8}, 2, {{1, 3, 4}, {2, 0, 5}}},
      {{10, 31, 30, 8, 8, 8}, 1, {{1, 2, 0, 3, 4, 5}}},
      {{10, 31, 30, 8, 8, 8}, 15, {{1}, {2}, {0}, {3}, {4}, {5}}},
      {{8, 8}, 3, {{0}, {1}}},
      {{}, 4, {}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IndexPresort::workers_of_builds(c.widths, c.cores), c.workers) << c.cores << " cores";
}

}  // namespace
}  // namespace tarsel::tables
