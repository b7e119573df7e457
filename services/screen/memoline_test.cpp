/*
 * Checks MEMOLINE against a table of break, tab, width and range rules, then its default
 * arguments, and then wrapped_lines on one whole text. The table rows ask for a single line by
 * number, so a wrapped text takes two rows, one for the line that breaks and one for what follows
 * it. MEMOLINE results are compared with their padding, while wrapped_lines gives its lines
 * unpadded.
 */
#include "services/screen/memoline.h"

#include <gtest/gtest.h>

namespace tarsel::screen {
namespace {

using tables::Value;

struct Case {
  const char* what;
  std::string text;
  int width, n, tab;
  bool wrap;
  std::string expected;  // without the padding (added below when not empty)
  // Tells a result of no characters from a line of blanks, since both have "" as expected text.
  bool empty = false;
};

TEST(Memoline, RulesOfLineBreaking) {
  const std::string soft = "\x8D\n";
  const Case kCases[] = {
      {"first line padded", "hello", 10, 1, 4, true, "hello"},
      {"line after the text is empty, not blanks", "hello", 10, 2, 4, true, "", true},
      {"CR LF ends a line", "ab\r\ncd", 10, 2, 4, true, "cd"},
      {"CR LF at the end leaves no further line", "ab\r\n", 10, 2, 4, true, "", true},
      {"empty line between two CR LF", "ab\r\n\r\ncd", 10, 2, 4, true, ""},
      {"wrap after the last blank", "aaaa bbbbbb", 8, 1, 4, true, "aaaa "},
      {"wrapped remainder", "aaaa bbbbbb", 8, 2, 4, true, "bbbbbb"},
      {"a blank at the break is skipped", "aaaaa bbb", 5, 2, 4, true, "bbb"},
      {"the line just filled", "aaaaa bbb", 5, 1, 4, true, "aaaaa"},
      {"no blank: cut before the character", "abcdefghij", 6, 1, 4, true, "abcdef"},
      {"no blank: the rest", "abcdefghij", 6, 2, 4, true, "ghij"},
      {"tab to next multiple", "a\tb", 10, 1, 4, true, "a   b"},
      {"tab size 2 or less becomes 2", "a\tb", 10, 1, 1, true, "a b"},
      {"tab size of width or more becomes width - 1", "\tb", 6, 1, 9, true, "     b"},
      {"soft line end after a non-blank is a blank", "ab" + soft + "cd", 10, 1, 4, true, "ab cd"},
      {"soft line end after a blank is nothing", "ab " + soft + "cd", 10, 1, 4, true, "ab cd"},
      {"wrap off cuts the line", "abcdefgh ij\r\nxy", 5, 1, 4, false, "abcde"},
      {"wrap off: next line after CR LF", "abcdefgh ij\r\nxy", 5, 2, 4, false, "xy"},
      {"width 4 is too small", "hello", 4, 1, 4, true, "", true},
      {"width 255 is too large", "hello", 255, 1, 4, true, "", true},
      {"width 254 is allowed", "hi", 254, 1, 4, true, "hi"},
      {"n 0 is empty", "hello", 10, 0, 4, true, "", true},
  };
  for (const Case& c : kCases) {
    std::string expected = c.expected;
    // An expected "" without the flag grows to a full blank line here, so the empty line between
    // two CR LF must come back as 10 blanks. Expected texts must fit the width, as resize would
    // also shorten them.
    if (!c.empty) expected.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(MEMOLINE(Value::text(c.text), c.width, c.n, c.tab, c.wrap), expected) << c.what;
  }
}

TEST(Memoline, DefaultsAndValuesThatAreNotTexts) {
  const std::string line = MEMOLINE(Value::text("x"));
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(line[0], 'x');
  EXPECT_EQ(MEMOLINE(Value::number(5)), "");
  EXPECT_EQ(MEMOLINE(Value::logical(true)), "");
  EXPECT_EQ(MEMOLINE(Value::text("")), "");
}

TEST(Memoline, WrappedLinesCoverTheWholeText) {
  // In 9 columns the "h" of "three" would be the tenth, so the first line goes back to the blank
  // after "two". "four five" fills the 9 exactly.
  const std::vector<std::string> lines = wrapped_lines("one two three four five six", 9);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "one two ");
  EXPECT_EQ(lines[1], "three ");
  EXPECT_EQ(lines[2], "four five") << "the blank after it is skipped";
  EXPECT_EQ(lines[3], "six");
}

}  // namespace
}  // namespace tarsel::screen
