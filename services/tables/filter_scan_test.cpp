#include "services/tables/filter_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/program_exit.h"
#include "services/tables/table_test_env.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

constexpr const char* kSearch = "TEXT $ UPPE(NAME + VENDOR + NOTES + ADVERT)";

std::vector<DbfField> search_fields() {
  return {{"NAME", 'C', 8, 0, 0},
          {"VENDOR", 'C', 6, 0, 0},
          {"SIZE", 'N', 4, 0, 0},
          {"NOTES", 'M', 10, 0, 0},
          {"ADVERT", 'M', 10, 0, 0}};
}

// Scanning ahead on four threads in chunks of a few records, so that the
// chunk edges fall everywhere, against each record tested in turn.
const ScanAhead kOneByOne{};
ScanAhead threads_in_chunks_of(std::uint32_t records, std::uint32_t tested_first) {
  return ScanAhead{4, records, tested_first};
}

// The records the filter admits, from the top by single steps.
std::vector<std::uint32_t> walk(Database& db, const ScanAhead& ahead, const char* filter = kSearch) {
  db.set_scan_ahead(ahead);
  db.set_filter(filter);
  std::vector<std::uint32_t> order;
  for (db.go_top(); !db.eof(); db.skip()) order.push_back(db.recno());
  return order;
}

std::string random_text(std::mt19937& rng, std::size_t max_length) {
  static constexpr char kLetters[] = "ABab Qq";
  std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(rng), ' ');
  for (char& c : s) c = kLetters[std::uniform_int_distribution<int>(0, 6)(rng)];
  return s;
}

// A needle taken from one record's searched text (upper-cased), often one
// that runs over the end of a field into the next one, or a random one.
std::string random_needle(std::mt19937& rng, const std::vector<std::string>& joins) {
  std::string from = joins.empty() ? std::string() : joins[rng() % joins.size()];
  if (from.size() < 2 || rng() % 4 == 0) from = "b" + random_text(rng, 4);
  const std::size_t at = rng() % std::max<std::size_t>(1, from.size() - 1);
  std::string needle = util::upper_ascii(from.substr(at, 1 + rng() % 4));
  while (!needle.empty() && needle.back() == ' ') needle.pop_back();
  return needle.empty() ? "QQ" : needle;
}

TEST(FilterScanTest, ScanningAheadAdmitsTheRecordsATestOfEachAdmitsOnRandomCatalogues) {
  for (unsigned seed = 1; seed <= 25; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<Value>> rows;
    std::vector<std::string> joins;
    const std::size_t count = rng() % 300;
    for (std::size_t r = 0; r < count; ++r) {
      std::string name = random_text(rng, 8), vendor = random_text(rng, 6);
      const std::string notes = rng() % 3 ? random_text(rng, 40) : "";
      const std::string advert = rng() % 5 ? "" : random_text(rng, 600);
      std::vector<Value>& row = rows.emplace_back();
      if (rng() % 7 == 0) row.push_back(Value::text("*"));  // deleted records are searched too
      for (const std::string& v : {name, vendor}) row.push_back(Value::text(v));
      row.push_back(Value::number(static_cast<double>(r)));
      for (const std::string& v : {notes, advert}) row.push_back(Value::text(v));
      name.resize(8, ' ');
      vendor.resize(6, ' ');
      joins.push_back(name + vendor + notes + advert);
    }
    TableTestEnv env;
    env.write_table("CAT", search_fields(), rows);
    env.db.use("cat");
    for (int n = 0; n < 5; ++n) {
      const std::string needle = random_needle(rng, joins);
      env.db.memory().set("TEXT", Value::text(needle));
      const auto expected = walk(env.db, kOneByOne);
      const auto chunk = static_cast<std::uint32_t>(1 + rng() % 9);
      EXPECT_EQ(walk(env.db, threads_in_chunks_of(chunk, static_cast<std::uint32_t>(rng() % 3))), expected)
          << "seed " << seed << ", needle \"" << needle << "\", chunks of " << chunk;
      EXPECT_EQ(walk(env.db, ScanAhead{1, chunk, 0}), expected) << "one thread, seed " << seed;
    }
  }
}

struct PlacedMatch {
  const char* what;
  const char* needle;
  std::vector<std::uint32_t> admitted;
};
// Record 37 of 60 holds "ABCDEFGH" / "IJKLMN" / notes "memo text" / advert
// "advert text"; record 60 holds the word "LAST" in its advert.
const PlacedMatch kPlacedMatches[] = {
    {"in the name", "CDEF", {37}},
    {"across the name's end into the vendor", "GHIJ", {37}},
    {"across the vendor's end into a memo", "MNMEMO", {37}},
    {"inside a memo", "MO TE", {37}},
    {"across one memo into the next", "TEXTADV", {37}},
    {"in the last record only", "LAST", {60}},
    {"nowhere", "ZZZ", {}},
};

TEST(FilterScanTest, ScanningAheadFindsMatchesWhereverTheyStand) {
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t r = 1; r <= 60; ++r) {
    const bool placed = r == 37;
    rows.push_back({Value::text(placed ? "ABCDEFGH" : "xxxxxxxx"), Value::text(placed ? "IJKLMN" : "yyyyyy"),
                    Value::number(r), Value::text(placed ? "memo text" : "notes"),
                    Value::text(placed ? "advert text" : r == 60 ? "the LAST one" : "")});
  }
  TableTestEnv env;
  env.write_table("CAT", search_fields(), rows);
  env.db.use("cat");
  for (const PlacedMatch& c : kPlacedMatches) {
    env.db.memory().set("TEXT", Value::text(c.needle));
    EXPECT_EQ(walk(env.db, kOneByOne), c.admitted) << c.what;
    for (std::uint32_t chunk : {1u, 4u, 16u, 100u})
      EXPECT_EQ(walk(env.db, threads_in_chunks_of(chunk, 0)), c.admitted) << c.what << ", chunks of " << chunk;
  }
}

// The filter fails only on records whose name begins with Q: the failure
// is the one of the first such record, as when each record is tested.
TEST(FilterScanTest, AFilterThatFailsOnOneRecordFailsThereWhenScanningAhead) {
  const char* kFailsOnQ = "substr(name, 1, 1) = 'Q' .and. name + size = ''";
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t r = 1; r <= 50; ++r)
    rows.push_back({Value::text(r == 41 || r == 45 ? "Qname" : "name"), Value::text("v"), Value::number(r),
                    Value::text(""), Value::text("")});
  for (const ScanAhead& ahead : {kOneByOne, threads_in_chunks_of(3, 0), threads_in_chunks_of(64, 1)}) {
    TableTestEnv env;
    env.write_table("CAT", search_fields(), rows);
    env.db.use("cat");
    EXPECT_THROW(walk(env.db, ahead, kFailsOnQ), ProgramExit);
    EXPECT_EQ(env.db.recno(), 41u);
    ASSERT_EQ(env.reporter.reports().size(), 1u);
  }
}

// A search whose text to search for is not a text fails on the first
// record it tests, when scanning ahead as when each record is tested.
TEST(FilterScanTest, ASearchForSomethingNotATextFailsAtTheFirstRecord) {
  std::vector<std::vector<Value>> rows;
  for (std::uint32_t r = 1; r <= 30; ++r)
    rows.push_back({Value::text("name"), Value::text("v"), Value::number(r), Value::text("notes"), Value::text("")});
  for (const char* filter : {"COUNT $ UPPE(NAME + NOTES)", "UNDEFINED $ UPPE(NAME + NOTES)"}) {
    for (const ScanAhead& ahead : {kOneByOne, ScanAhead{1, 4, 0}, threads_in_chunks_of(3, 0)}) {
      TableTestEnv env;
      env.write_table("CAT", search_fields(), rows);
      env.db.use("cat");
      env.db.memory().set("COUNT", Value::number(3));
      EXPECT_THROW(walk(env.db, ahead, filter), ProgramExit) << filter;
      EXPECT_EQ(env.db.recno(), 1u) << filter;
      ASSERT_EQ(env.reporter.reports().size(), 1u) << filter;
    }
  }
}

}  // namespace
}  // namespace tarsel::tables
