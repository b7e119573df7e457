/*
 * Checks the wrapping with a table of descriptions and their exact output, then measures the line
 * lengths of the longest text that is written whole. The inputs are built from repeated
 * characters, so that a length can be set right at a limit or one past it.
 */
#include "reports/ecnparse.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel::reports {
namespace {

std::string rep(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}
std::string run(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }
// A continuation line as the listing holds it.
std::string cont(std::string_view piece) { return "\r\n" + std::string(14, ' ') + std::string(piece); }

// One row of the table; `what` is printed when the row fails, which tells the rows apart inside
// the single loop.
struct Case {
  const char* what;
  std::string description;
  std::string expected;
};

TEST(Ecnparse, WrapsDescriptionsAsTheListingShowsThem) {
  // The first piece may hold 45 characters and so ends at the break at 40; a later one is searched
  // over 63 characters and ends at 60, which is this string.
  const std::string words = rep("abcdefghi ", 6);  // 60 characters, breaks every 10
  const Case kCases[] = {
      {"empty", "", ""},
      {"short text stands whole", "A chess game", "A chess game"},
      {"short text keeps its leading blanks", "   indented", "   indented"},
      {"45 characters stand whole even without a break", run(45, 'a'), run(45, 'a')},
      {"46 characters are wrapped at the last break", run(40, 'a') + " " + run(5, 'b'),
       run(40, 'a') + " " + cont(run(5, 'b'))},
      {"a first word of 45 characters or more leaves the entry line empty", run(50, 'x') + " tail",
       cont(run(50, 'x') + " tail")},
      {"text that never breaks is not written", run(200, 'x'), ""},
      {"a continuation of exactly 64 characters is one line", run(44, 'a') + " " + run(64, 'c'),
       run(44, 'a') + " " + cont(run(64, 'c'))},
      {"a continuation of 65 unbroken characters is lost", run(44, 'a') + " " + run(65, 'c'),
       run(44, 'a') + " "},
      {"continuations lose their leading blanks", run(44, 'a') + ",   tail",
       run(44, 'a') + "," + cont("tail")},
      {"the first piece loses its leading blanks", "   " + run(41, 'a') + ";" + run(10, 'b'),
       run(41, 'a') + ";" + cont(run(10, 'b'))},
      {"break characters stay at the end of their piece",
       run(44, 'a') + ":" + run(62, 'b') + "/" + run(62, 'c') + "-" + run(62, 'd') + "," + run(62, 'e') +
           " " + run(64, 'f'),
       run(44, 'a') + ":" + cont(run(62, 'b') + "/") + cont(run(62, 'c') + "-") + cont(run(62, 'd') + ",") +
           cont(run(62, 'e') + " ") + cont(run(64, 'f'))},
      {"361 characters is the most that is written: the 362nd loses the last line",
       run(44, 'a') + "," + rep(run(62, 'b') + "-", 4) + run(65, 'f'),
       run(44, 'a') + "," + cont(run(62, 'b') + "-") + cont(run(62, 'b') + "-") + cont(run(62, 'b') + "-") +
           cont(run(62, 'b') + "-")},
      {"a long description loses its end after five continuation lines", rep("abcdefghi ", 50).substr(0, 499),
       rep("abcdefghi ", 4) + cont(words) + cont(words) + cont(words) + cont(words) + cont(words)},
  };
  for (const Case& c : kCases) EXPECT_EQ(ECNPARSE(c.description), c.expected) << c.what;
}

TEST(Ecnparse, NoLineIsLongerThan78Characters) {
  // 45 + 4 * 63 + 64 = 361 characters; with one more in the last run, that line would be lost.
  const std::string text = run(44, 'a') + "," + rep(run(62, 'b') + "-", 4) + run(64, 'f');
  // The 31 blanks take the place of the entry's prefix, so the first line measures 31 + 45 = 76
  // and those with 63 characters 14 + 63 = 77.
  const std::string out = std::string(31, ' ') + ECNPARSE(text);
  std::size_t start = 0;
  for (std::size_t end = out.find("\r\n"); end != std::string::npos; end = out.find("\r\n", start)) {
    EXPECT_LE(end - start, 78u);
    start = end + 2;
  }
  // The last line has no CR LF behind it, so the loop does not measure it; it is 14 + 64 = 78
  // wide, exactly the limit.
  EXPECT_EQ(out.size() - start, 78u);
}

}  // namespace
}  // namespace tarsel::reports
