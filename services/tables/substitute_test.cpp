/*
 * Checks how substitute puts the values of text variables in place of their &names within a line
 * of text. A table of inputs and expected results runs against one set of variables, and a
 * separate test covers a value that itself holds a name.
 */
#include "services/expr/substitute.h"

#include <gtest/gtest.h>

namespace tarsel::tables {
namespace {

struct Case {
  const char* text;
  const char* expected;
};

// A period right after a name is taken with it, so "&Exedir.." keeps one of its two. "&zipfiles."
// finds ZIPFILES, not ZIPFILE and an "s". A number or an unset name leaves the text whole, its
// period included.
const Case kCases[] = {
    {"&exedir.\\unzip &zipfile -o >nul", "\\CAT\\unzip A:\\GAMES1.ZIP -o >nul"},
    {"copy &zipfiles. &zipfiled.", "copy D:\\LIB1\\GAMES1.ZIP A:\\GAMES1.ZIP"},
    {"Sorry, &zipfile could not be found. Press any key.",
     "Sorry, A:\\GAMES1.ZIP could not be found. Press any key."},
    {"&norm", "w/b"},
    {"&NORM.", "w/b"},
    {"&Exedir..", "\\CAT."},
    {"&norm&norm", "w/bw/b"},
    {"no names here", "no names here"},
    {"&count is a number", "&count is a number"},
    {"&count. stays whole", "&count. stays whole"},
    {"&missing stays", "&missing stays"},
    {"a & b && c &", "a & b && c &"},
    {"&1abc", "&1abc"},
    {"&empty|", "|"},
    {"", ""},
};

TEST(Substitute, CasesSubstituteAsListed) {
  Memory memory;
  memory.set("EXEDIR", Value::text("\\CAT"));
  memory.set("ZIPFILE", Value::text("A:\\GAMES1.ZIP"));
  memory.set("ZIPFILES", Value::text("D:\\LIB1\\GAMES1.ZIP"));
  memory.set("ZIPFILED", Value::text("A:\\GAMES1.ZIP"));
  memory.set("NORM", Value::text("w/b"));
  memory.set("COUNT", Value::number(3));
  memory.set("EMPTY", Value::text(""));
  for (const Case& c : kCases) EXPECT_EQ(substitute(c.text, memory), c.expected) << c.text;
}

TEST(Substitute, ReplacedTextIsNotSubstitutedAgain) {
  Memory memory;
  memory.set("A", Value::text("&B"));
  memory.set("B", Value::text("no"));
  EXPECT_EQ(substitute("&a", memory), "&B");
}

}  // namespace
}  // namespace tarsel::tables
