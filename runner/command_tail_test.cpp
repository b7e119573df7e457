/*
 * Checks three text builders of the runner against fixed examples: the command tail, the list of
 * swap locations and the generated swap file name.
 */
#include "runner/command_tail.h"

#include <gtest/gtest.h>

#include "runner/swap_file.h"

namespace tarsel::runner {
namespace {

TEST(CommandTail, TextCountAndCarriageReturn) {
  struct Case {
    std::string command, text;
  } const kCases[] = {
      {"", ""},
      {"\rcopy a b", ""},
      {"\ncopy a b", ""},
      {"copy a b", "/c copy a b"},
      {"copy a\nb", "/c copy ab"},
      {"copy a\rignored", "/c copy a"},
      {std::string("echo\0ignored", 12), "/c echo"},
      {std::string(130, 'x'), "/c " + std::string(123, 'x')},
  };
  // The count byte leaves out the carriage return, which follows the text directly: "/c echo"
  // gives count 7 and '\r' at index 8.
  for (const auto& c : kCases) {
    EXPECT_EQ(command_tail_text(c.command), c.text) << c.command;
    const auto bytes = command_tail_bytes(c.command);
    EXPECT_EQ(bytes[0], c.text.size());
    EXPECT_EQ(bytes[c.text.size() + 1], '\r');
  }
}

// Leading separators give no empty pieces, yet an empty list still yields one empty candidate.
TEST(SwapCandidates, SemicolonsAndLineEndsSeparate) {
  EXPECT_EQ(swap_candidates(""), std::vector<std::string>{""});
  EXPECT_EQ(swap_candidates("C:\\TMP;D:"), (std::vector<std::string>{"C:\\TMP", "D:"}));
  EXPECT_EQ(swap_candidates("\r\nA:\\X\rB:"), (std::vector<std::string>{"A:\\X", "B:"}));
}

TEST(GeneratedName, SecondsHundredthsHoursMinutesInHex) {
  // 7, 99, 13 and 45 become 07, 63, 0D and 2D.
  EXPECT_EQ(generated_swap_name(13, 45, 7, 99), "07630D2D");
}

}  // namespace
}  // namespace tarsel::runner
