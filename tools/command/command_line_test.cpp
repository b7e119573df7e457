/*
 * Checks the parser with a table of lines, each result flattened to one string so that a single
 * comparison covers words, redirections, stage order and errors. A blank line and a line with no
 * stages both flatten to the empty string.
 */
#include "tools/command/command_line.h"

#include <gtest/gtest.h>

namespace tarsel::command {
namespace {

// One stage written as words, then "<in", ">out" or ">>out" when present.
std::string render(const ParsedLine& p) {
  if (!p.ok()) return "error: " + p.error;
  std::string out;
  for (std::size_t i = 0; i < p.stages.size(); ++i) {
    if (i) out += " | ";
    const auto& s = p.stages[i];
    // The inner parentheses make a std::string first; without them the separator and "[" would be
    // two character pointers, which cannot be added. Brackets keep an empty word visible, as "[]".
    for (std::size_t w = 0; w < s.words.size(); ++w) out += (w ? "," : "") + ("[" + s.words[w] + "]");
    if (s.input) out += " <" + *s.input;
    if (s.output) out += (s.output->append ? " >>" : " >") + s.output->target;
  }
  return out;
}

TEST(CommandLine, ReadsTheApplicationsCommandsAndTheShellForms) {
  struct Case {
    const char* line;
    const char* expected;
  } const kCases[] = {
      {"", ""},
      {"   \t ", ""},
      {"copy D:\\LIB1\\GAMES1.ZIP A:\\GAMES1.ZIP", "[copy],[D:\\LIB1\\GAMES1.ZIP],[A:\\GAMES1.ZIP]"},
      {"\\CAT\\unzip A:\\GAMES1.ZIP -o >nul", "[\\CAT\\unzip],[A:\\GAMES1.ZIP],[-o] >nul"},
      {"echo y|del $.tmp\\*.* >nul", "[echo],[y] | [del],[$.tmp\\*.*] >nul"},
      {"sort<in.txt>>out.txt", "[sort] <in.txt >>out.txt"},
      {"copy \"my file.txt\" b", "[copy],[my file.txt],[b]"},
      {"echo \"a|b>c\"", "[echo],[a|b>c]"},
      {"echo a\"b c\"d", "[echo],[ab cd]"},
      {"echo \"unclosed", "[echo],[unclosed]"},
      {"echo \"\"", "[echo],[]"},
      {">out echo x", "[echo],[x] >out"},
      {"| del", "error: Syntax error"},
      {"echo y |", "error: Syntax error"},
      {"echo y || del", "error: Syntax error"},
      {"echo >", "error: Syntax error"},
      {"echo <", "error: Syntax error"},
      {">nul", "error: Syntax error"},
  };
  // The line is added to the message because a failure inside the loop would not otherwise show
  // which case it was.
  for (const auto& c : kCases) EXPECT_EQ(render(parse_command_line(c.line)), c.expected) << c.line;
}

}  // namespace
}  // namespace tarsel::command
