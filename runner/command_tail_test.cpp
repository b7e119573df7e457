/*
 * Checks the command tail as text and as bytes, and with it the splitting of swap locations, the
 * generated swap file name and the default vector attributes. The tests call the functions
 * directly with fixed values and need no machine.
 */
#include "runner/command_tail.h"

#include <gtest/gtest.h>

#include "runner/default_attributes.h"
#include "runner/swap_file.h"

namespace tarsel::runner {
namespace {

// The NUL case gives its length, 12, because a string built from the bare literal would stop at
// the embedded NUL.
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
  for (const auto& c : kCases) {
    EXPECT_EQ(command_tail_text(c.command), c.text) << c.command;
    const auto bytes = command_tail_bytes(c.command);
    EXPECT_EQ(bytes[0], c.text.size());
    EXPECT_EQ(bytes[c.text.size() + 1], '\r');
  }
}

TEST(SwapCandidates, SemicolonsAndLineEndsSeparate) {
  EXPECT_EQ(swap_candidates(""), std::vector<std::string>{""});
  EXPECT_EQ(swap_candidates("C:\\TMP;D:"), (std::vector<std::string>{"C:\\TMP", "D:"}));
  // Leading line ends add no empty candidate, while an empty list above still gives one.
  EXPECT_EQ(swap_candidates("\r\nA:\\X\rB:"), (std::vector<std::string>{"A:\\X", "B:"}));
}

TEST(GeneratedName, SecondsHundredthsHoursMinutesInHex) {
  // 7 is 07, 99 is 63, 13 is 0D and 45 is 2D in hex.
  EXPECT_EQ(generated_swap_name(13, 45, 7, 99), "07630D2D");
}

TEST(DefaultAttributes, EveryVectorHasItsClass) {
  const auto a = default_vector_attributes();
  struct Case {
    int vector;
    std::uint16_t attributes;
  } const kCases[] = {{0x00, 0x10}, {0x04, 0x11}, {0x08, 0x31}, {0x09, 0x31}, {0x0A, 0x10}, {0x0B, 0x11},
                      {0x15, 0x10}, {0x1B, 0x14}, {0x1C, 0x11}, {0x21, 0x31}, {0x22, 0x11}, {0x23, 0x14},
                      {0x24, 0x14}, {0x2F, 0x31}, {0x30, 0x11}, {0x31, 0x10}, {0x3F, 0x11}, {0x48, 0x31},
                      {0x4B, 0x10}, {0x5D, 0x31}, {0x67, 0x10}, {0x68, 0x31}, {0xFF, 0x10}};
  for (const auto& c : kCases) EXPECT_EQ(a[static_cast<std::size_t>(c.vector)], c.attributes) << c.vector;
  // The table samples the vectors; this loop covers all 256.
  for (auto v : a) EXPECT_TRUE(v == 0x10 || v == 0x11 || v == 0x14 || v == 0x31);
}

}  // namespace
}  // namespace tarsel::runner
