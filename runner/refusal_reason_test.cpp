// The words a refused command is reported in, by the runner's result code.
#include "runner/refusal_reason.h"

#include <gtest/gtest.h>

#include <set>

namespace tarsel::runner {
namespace {

// The exact comparison pins each text, and the set then shows that no two codes share one.
TEST(RefusalReason, EachRefusalHasWordsOfItsOwnAndUnknownCodesAreNamedByNumber) {
  // The code 13 + 256 * 0x21 is 8461: the low byte holds 13 and the high byte the vector number,
  // which the text gives in hexadecimal.
  struct Case {
    int code;
    const char* reason;
  } const kCases[] = {
      {6, "the command processor was not found (COMSPEC)"},
      {19, "not enough memory for the command processor"},
      {10, "too little room for the swap file"},
      {12, "the swap file could not be written"},
      {15, "no place to swap the program out"},
      {13 + 256 * 0x21, "interrupt vector 21h cannot be made safe"},
      {1, "this DOS cannot load the command processor"},
      {4, "the command processor could not be loaded (DOS error 4)"},
  };
  std::set<std::string> seen;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(refusal_reason(k.code), k.reason);
    seen.insert(refusal_reason(k.code));
  }
  // The set drops duplicates, so its size reaches eight only if all texts differ.
  EXPECT_EQ(seen.size(), std::size(kCases));
}

}  // namespace
}  // namespace tarsel::runner
