#include "services/tables/record_pass.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/program_exit.h"
#include "services/tables/record_scope.h"
#include "services/tables/table_test_env.h"
#include "tests/support/mapped_resident.h"

namespace tarsel::tables {
namespace {

using testing::mapped_resident_kb;

// The record numbers (field SIZE holds each record's own) and the name and
// memo bytes of the records reached.
struct Reached {
  std::vector<int> recnos;
  std::string bytes;
  std::uint64_t lines = 0;
  void add(const Scope& record) {
    recnos.push_back(static_cast<int>(record.field_value(record.field_slot("SIZE")).as_double()));
    bytes += record.field_bytes(record.field_slot("NAME"));
    bytes += record.field_bytes(record.field_slot("NOTES"));
  }
};

Reached by_single_steps(Database& db) {
  Reached r;
  for (; !db.eof(); db.skip(1)) r.add(db);
  return r;
}

// A line per record: its number, then its name and memo bytes.
bool make_line(const Scope& record, std::string& line, std::string_view&) {
  line += std::to_string(static_cast<int>(record.field_value(record.field_slot("SIZE")).as_double()));
  line += ' ';
  line += record.field_bytes(record.field_slot("NAME"));
  line += record.field_bytes(record.field_slot("NOTES"));
  line += '\n';
  return true;
}

// The records reached, read back from the lines written.
void add_lines(Reached& reached, std::string_view text, std::uint64_t lines) {
  reached.lines += lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t blank = text.find(' ', at), end = text.find('\n', at);
    reached.recnos.push_back(std::stoi(std::string(text.substr(at, blank - at))));
    reached.bytes += text.substr(blank + 1, end - blank - 1);
    at = end + 1;
  }
}

Reached by_pass(Database& db, const PassOptions& options) {
  Reached all;
  db.pass(make_line, [&all](std::string_view, std::string_view text, std::uint64_t lines) {
    add_lines(all, text, lines);
  }, options);
  EXPECT_TRUE(db.eof());
  EXPECT_EQ(all.lines, all.recnos.size());
  return all;
}

// SIZE is the row's own number, which lets a test tell records apart in any order. Names have 0 to
// 6 letters out of five, in both cases, so equal keys are frequent and some names differ only by
// case. The fixed seed makes a failure repeatable.
void write_random_catalogue(TableTestEnv& env, unsigned seed, std::size_t count) {
  std::mt19937 rng(seed);
  std::vector<std::vector<Value>> rows;
  for (std::size_t r = 1; r <= count; ++r) {
    std::string name(rng() % 7, 'a');
    for (char& c : name) c = "aAbBQ"[rng() % 5];
    rows.push_back({Value::text(name), Value::number(static_cast<double>(r)),
                    Value::text(rng() % 2 ? name + " notes" : "")});
  }
  env.write_table("CAT", {{"NAME", 'C', 6, 0, 0}, {"SIZE", 'N', 5, 0, 0}, {"NOTES", 'M', 10, 0, 0}}, rows);
  env.db.use("cat");
}

struct PassCase {
  const char* what;
  const char* index;   // key expression, or "" for record order
  const char* filter;  // "" for none
  const char* seek;    // a key to start from, or nullptr for the top
};
const PassCase kPassCases[] = {
    {"record order", "", "", nullptr},
    {"record order, filtered", "", "'A' $ NAME .or. 'b' $ NOTES", nullptr},
    {"index order", "uppe(name)", "", nullptr},
    {"index order from a seek", "uppe(name)", "", "AB"},
    {"index order, filtered, from a seek", "name", "size > 40", "B"},
};

TEST(RecordPassTest, APassReachesTheRecordsSingleStepsReachInTheirOrder) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    TableTestEnv env;
    write_random_catalogue(env, seed, 150 + seed * 37);
    Database& db = env.db;
    for (const PassCase& c : kPassCases) {
      if (*c.index) db.build_index(c.index, "ORDER");
      else db.close_indexes();
      db.set_filter(c.filter);
      const auto start = [&] {
        if (c.seek) {
          // The key need not be in the random table; softseek then stops at the next higher key,
          // so the pass still has records to go through.
          db.set_softseek(true);
          db.seek(Value::text(c.seek));
        } else {
          db.go_top();
        }
      };
      start();
      const Reached expected = by_single_steps(db);
      // Seed 1 gives 187 records: without a filter, chunks of 7 leave 5 over and chunks of 64
      // leave 59, so a last chunk that is not full is covered too.
      for (std::size_t chunk : {1u, 7u, 64u}) {
        start();
        EXPECT_EQ(by_pass(db, PassOptions{4, chunk, 3}).recnos, expected.recnos) << c.what << ", chunk " << chunk;
        start();
        EXPECT_EQ(by_pass(db, PassOptions{4, chunk, 3}).bytes, expected.bytes) << c.what << ", chunk " << chunk;
      }
    }
  }
}

// The filter fails on records from 30 on whose name begins with Q: what
// comes before is passed, then the failure is reported as single steps
// report it.
TEST(RecordPassTest, AFilterThatFailsStopsThePassWhereSingleStepsFail) {
  TableTestEnv env;
  write_random_catalogue(env, 9, 120);
  Database& db = env.db;
  db.set_filter("size < 30 .or. (substr(name, 1, 1) = 'Q' .and. name + size = '')");
  db.go_top();
  Reached before;
  EXPECT_THROW(db.pass(make_line,
                       [&before](std::string_view, std::string_view text, std::uint64_t lines) {
                         add_lines(before, text, lines);
                       },
                       PassOptions{4, 5, 2}),
               ProgramExit);
  std::vector<int> first_29(29);
  for (int i = 0; i < 29; ++i) first_29[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(before.recnos, first_29);
  EXPECT_GE(db.recno(), 30u);
  EXPECT_EQ(db.field("NAME").as_text()[0], 'Q');
  ASSERT_EQ(env.reporter.reports().size(), 1u);
}

// A pass lets go of every page of the table's and the memo's maps when it
// ends, in record order and in index order alike.
TEST(RecordPassTest, NothingOfTheTableStaysResidentAfterAPass) {
  TableTestEnv env;
  write_random_catalogue(env, 3, 3000);
  Database& db = env.db;
  const auto dbf = env.dir / "CAT.DBF", dbt = env.dir / "CAT.DBT";
  for (const char* index : {"", "uppe(name)"}) {
    if (*index) db.build_index(index, "ORDER");
    db.go_top();
    by_single_steps(db);  // the maps read through
    ASSERT_GT(mapped_resident_kb(dbf) + mapped_resident_kb(dbt), 0u) << "nothing to let go of";
    db.go_top();
    by_pass(db, PassOptions{4, 64, 0});
    EXPECT_EQ(mapped_resident_kb(dbf), 0u) << index;
    EXPECT_EQ(mapped_resident_kb(dbt), 0u) << index;
  }
}

// A line the pass cannot make (here: records 30 and 31 off the calling
// thread's single steps) is made, and written, by the single steps that go
// on from it, and so is every line after it.
TEST(RecordPassTest, TheLinesAfterOneThePassCannotMakeComeFromSingleSteps) {
  TableTestEnv env;
  write_random_catalogue(env, 5, 200);
  Database& db = env.db;
  const MakeLine fails_in_the_pass = [](const Scope& record, std::string& line, std::string_view& group) {
    const double size = record.field_value(record.field_slot("SIZE")).as_double();
    if (dynamic_cast<const RecordScope*>(&record) && (size == 30 || size == 31)) {
      line += "half a line";
      throw std::runtime_error("not here");
    }
    return make_line(record, line, group);
  };
  for (const char* index : {"", "uppe(name)"}) {
    if (*index) db.build_index(index, "ORDER");
    db.go_top();
    const Reached expected = by_single_steps(db);
    for (const unsigned threads : {0u, 4u}) {
      db.go_top();
      Reached all;
      db.pass(fails_in_the_pass, [&all](std::string_view, std::string_view text, std::uint64_t lines) {
        add_lines(all, text, lines);
      }, PassOptions{threads, 8, 2});
      EXPECT_TRUE(db.eof());
      EXPECT_EQ(all.recnos, expected.recnos) << threads << " threads, index " << index;
      EXPECT_EQ(all.bytes, expected.bytes) << threads << " threads, index " << index;
    }
  }
}

// A catalogue whose memo fields name blocks past the memo file's end, no
// block at all or one memo twice, with memos longer than a first read and
// a last memo cut before its end byte: a pass in index order, which reads
// records and memos many at a time, reads the same as single steps do.
TEST(RecordPassTest, APassInIndexOrderReadsADamagedCatalogueAsSingleStepsDo) {
  TableTestEnv env;
  std::mt19937 rng(11);
  std::vector<std::vector<Value>> rows;
  for (std::size_t r = 1; r <= 400; ++r) {
    std::string notes(rng() % 3 == 0 ? 600 + rng() % 2600 : rng() % 200, 'n');
    for (char& c : notes) c = "abcXYZ \r\t"[rng() % 9];
    rows.push_back({Value::text(std::string(1, "aAbBQ"[rng() % 5])), Value::number(static_cast<double>(r)),
                    Value::text(r == 400 ? "the last memo, cut" : notes)});
  }
  env.write_table("CAT", {{"NAME", 'C', 6, 0, 0}, {"SIZE", 'N', 5, 0, 0}, {"NOTES", 'M', 10, 0, 0}}, rows);
  Database& db = env.db;
  db.use("cat");
  db.build_index("uppe(name)", "ORDER");
  db.close();  // before its files are damaged
  std::string dbf = testing::read_file(env.dir / "CAT.DBF");
  const std::size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<std::size_t>(dbf[9]) << 8;
  const auto notes_of = [&](std::size_t recno) -> std::string { return dbf.substr(header + (recno - 1) * 22 + 12, 10); };
  const std::string first_memo = notes_of(2);
  for (std::size_t recno = 5; recno <= 400; recno += 7) {
    const char* names[] = {"4000000000", "  12 3    ", "         0", first_memo.c_str(), "      9999"};
    dbf.replace(header + (recno - 1) * 22 + 12, 10, names[recno % 5]);
  }
  testing::write_file(env.dir / "CAT.DBF", dbf);
  const std::string dbt = testing::read_file(env.dir / "CAT.DBT");
  testing::write_file(env.dir / "CAT.DBT", dbt.substr(0, dbt.rfind("the last memo, cut") + 10));
  db.use("cat");
  db.set_index("ORDER");
  db.go_top();
  const Reached expected = by_single_steps(db);
  ASSERT_EQ(expected.recnos.size(), 400u);
  // Rounds of one position, of 64 and of the table, with room ahead for
  // every line or for a few only (the others made in their turn).
  const PassOptions kOptions[] = {{4, 1, 3, 0}, {4, 64, 0, 0}, {2, 0, 0, 0}, {3, 400, 0, 1200}, {1, 150, 0, 500}};
  for (const PassOptions& options : kOptions) {
    db.go_top();
    const Reached passed = by_pass(db, options);
    EXPECT_EQ(passed.recnos, expected.recnos) << "round " << options.chunk_positions << ", " << options.lines_ahead;
    EXPECT_EQ(passed.bytes, expected.bytes) << "round " << options.chunk_positions << ", " << options.lines_ahead;
  }
}

// While it lives, this process can open no more descriptors: its limit is
// the lowest one free.
class NoMoreDescriptors {
 public:
  NoMoreDescriptors() {
    getrlimit(RLIMIT_NOFILE, &before_);
    const int lowest_free = open("/dev/null", O_RDONLY);  // whatever descriptors are open
    close(lowest_free);
    rlimit none = before_;
    none.rlim_cur = static_cast<rlim_t>(lowest_free);
    setrlimit(RLIMIT_NOFILE, &none);
  }
  ~NoMoreDescriptors() { setrlimit(RLIMIT_NOFILE, &before_); }
  NoMoreDescriptors(const NoMoreDescriptors&) = delete;
  NoMoreDescriptors& operator=(const NoMoreDescriptors&) = delete;

 private:
  rlimit before_{};
};

// A thread of a pass in index order that can have no descriptor of its
// own reads through the table's and the memo file's: the same lines.
TEST(RecordPassTest, APassInIndexOrderWithNoDescriptorsToSpareReadsAsSingleStepsDo) {
#ifdef TARSEL_SANITIZED
  // The undefined-behaviour checker tests an object's type through a pipe
  // of its own, which cannot be made while no descriptor is left.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  TableTestEnv env;
  write_random_catalogue(env, 7, 300);
  Database& db = env.db;
  db.build_index("uppe(name)", "ORDER");
  db.go_top();
  const Reached expected = by_single_steps(db);
  const NoMoreDescriptors none;
  ASSERT_EQ(open("/dev/null", O_RDONLY), -1);
  for (const std::size_t round : {0u, 7u}) {
    db.go_top();
    const Reached passed = by_pass(db, PassOptions{4, round, 3});
    EXPECT_EQ(passed.recnos, expected.recnos) << "round " << round;
    EXPECT_EQ(passed.bytes, expected.bytes) << "round " << round;
  }
}

}  // namespace
}  // namespace tarsel::tables
