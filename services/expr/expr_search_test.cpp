#include "services/expr/expr_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "services/tables/value.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

bool naive(std::string_view needle, const std::vector<std::string>& parts, bool upper_case) {
  std::string joined;
  for (const std::string& p : parts) joined += p;
  if (upper_case) joined = util::upper_ascii(joined);
  return !needle.empty() && joined.find(needle) != std::string::npos;
}

bool search(std::string_view needle, const std::vector<std::string>& parts, bool upper_case) {
  std::vector<std::string_view> views(parts.begin(), parts.end());
  return occurs_in_join(needle, views, upper_case);
}

struct Case {
  const char* needle;
  std::vector<std::string> parts;
  bool upper_case;
  bool expected;
};

const Case kCases[] = {
    {"ACME", {"Widget    ", "Acme Corp "}, true, true},
    {"ACME", {"Widget    ", "Acme Corp "}, false, false},
    {"Acme", {"Widget    ", "Acme Corp "}, false, true},
    {"acme", {"Widget    ", "Acme Corp "}, true, false},  // nothing lower case survives uppe()
    // A match running from the end of one field into the next.
    {"T    A", {"Widget    ", "Acme Corp "}, true, true},
    {"GETAC", {"Widget", "Acme"}, true, true},
    // ... and across a field too short to hold it, and an empty one.
    {"ABCDE", {"xxAB", "C", "", "DEyy"}, false, true},
    {"ABCDE", {"xxAB", "C", "", "DXyy"}, false, false},
    {"ABCDE", {"xxAB", "CD"}, false, false},  // runs off the end
    {"", {"abc"}, false, false},
    {"A", {}, false, false},
    {"A", {"", "a"}, true, true},
    // Bytes above 127 are not case-folded; '@' and '`' differ.
    {"\x82", {"caf\x82"}, true, true},
    {"\x90", {"caf\x82"}, true, false},
    {"@", {"````````````````````````````````"}, true, false},
    {"[", {"{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{"}, true, false},
};

TEST(OccursInJoin, CasesSearchAsListed) {
  for (const Case& c : kCases) {
    EXPECT_EQ(search(c.needle, c.parts, c.upper_case), c.expected) << c.needle;
    EXPECT_EQ(naive(c.needle, c.parts, c.upper_case), c.expected) << c.needle;
  }
}

// Matches at every offset of fields long enough for the block search, with
// the needle's last byte at the end of a field and beyond it.
TEST(OccursInJoin, FindsMatchesAtEveryOffsetOfLongFields) {
  const std::string needle = "NEEDLE";
  for (std::size_t size : {5u, 16u, 21u, 37u, 64u, 100u}) {
    for (std::size_t at = 0; at < size + needle.size(); ++at) {
      std::string joined(size + needle.size() + 3, 'x');
      joined.replace(at, needle.size(), "needle");
      const std::vector<std::string> parts = {joined.substr(0, size), joined.substr(size)};
      EXPECT_TRUE(search(needle, parts, true)) << size << " " << at;
      EXPECT_FALSE(search(needle, parts, false)) << size << " " << at;
    }
  }
}

TEST(OccursInJoin, AgreesWithTheJoinedTextOnRandomInput) {
  std::mt19937 rng(7);
  const std::string alphabet = "abAB \x82";
  auto random_text = [&](std::size_t max) {
    std::string s(rng() % (max + 1), ' ');
    for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> parts(rng() % 5);
    for (std::string& p : parts) p = random_text(40);
    const bool upper_case = rng() % 2 == 0;
    std::string needle = random_text(4);
    if (upper_case && rng() % 2 == 0) needle = util::upper_ascii(needle);
    ASSERT_EQ(search(needle, parts, upper_case), naive(needle, parts, upper_case)) << round;
  }
}

}  // namespace
}  // namespace tarsel::tables
