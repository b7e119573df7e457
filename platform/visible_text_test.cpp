/*
 * Runs a table of byte strings through visible() and compares the exact output, then checks the
 * form that visible_form_for() derives from a made-up environment. A failing row is reported by
 * its name.
 */
#include "platform/visible_text.h"

#include <gtest/gtest.h>

namespace tarsel::platform {
namespace {

struct VisibleCase {
  const char* name;
  std::string_view text;
  VisibleForm form;
  std::string_view shown;
};

constexpr VisibleForm kUtf8{};
constexpr VisibleForm kUtf8Lines{true, true};
constexpr VisibleForm kEightBit{false, false};

// The row with a NUL gives its length, as a string_view made from a literal alone would stop
// there. Some literals are split after a hex escape because a following digit, as in "\x9b" "2J",
// would be read as part of it. In the eight-bit row C3h stays and 9Bh is escaped: bytes are judged
// singly there, not as a UTF-8 pair.
const VisibleCase kCases[] = {
    {"plain_ascii_as_is", "NAME.NTX: Permission denied", kUtf8, "NAME.NTX: Permission denied"},
    {"title_sequence", "\x1b]2;X\x07\x1b[8m", kUtf8, "\\x1b]2;X\\x07\\x1b[8m"},
    {"every_c0_and_del", std::string_view("\x00\x01\x1f\x7f", 4), kUtf8, "\\x00\\x01\\x1f\\x7f"},
    {"line_ends_escaped_on_a_line", "a\r\nb\tc", kUtf8, "a\\x0d\\x0ab\\x09c"},
    {"line_ends_kept_for_rows", "a\r\nb\tc\n", kUtf8Lines, "a\r\nb\tc\n"},
    {"lone_cr_escaped_for_rows", "abc\rXY\r", kUtf8Lines, "abc\\x0dXY\\x0d"},
    {"escape_escaped_for_rows", "\x1b[2J", kUtf8Lines, "\\x1b[2J"},
    {"utf8_letters_kept", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", kUtf8,
     "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"utf8_c1_controls", "\xc2\x9b" "2J\xc2\x9d" "0;x", kUtf8, "\\xc2\\x9b2J\\xc2\\x9d0;x"},
    {"lone_8bit_controls", "\x9b" "2J \x9d", kUtf8, "\\x9b2J \\x9d"},
    {"cut_sequence", "ab\xe2\x82", kUtf8, "ab\\xe2\\x82"},
    {"overlong_and_surrogate", "\xc0\xaf\xed\xa0\x80", kUtf8, "\\xc0\\xaf\\xed\\xa0\\x80"},
    {"past_unicode", "\xf4\x90\x80\x80", kUtf8, "\\xf4\\x90\\x80\\x80"},
    {"eight_bit_terminal_c1_range", "\x9b\xe9\xc3\x9b", kEightBit, "\\x9b\xe9\xc3\\x9b"},
    {"backslash_as_is", "A:\\GAMES1.ZIP", kUtf8, "A:\\GAMES1.ZIP"},
};

TEST(VisibleText, ShowsEveryControlByteAsItsHexEscape) {
  for (const VisibleCase& c : kCases) EXPECT_EQ(visible(c.text, c.form), c.shown) << c.name;
}

TEST(VisibleText, TheLocaleNamesTheTerminalsCharacterSet) {
  // Names other than LANG come back unset, so the result rests on LANG alone. The inner lambda
  // holds its own copy of `lang` and can outlive this call.
  const auto env_of = [](std::optional<std::string> lang) -> EnvLookup {
    return [lang](const std::string& name) { return name == "LANG" ? lang : std::nullopt; };
  };
  EXPECT_TRUE(visible_form_for(env_of("en_GB.UTF-8")).utf8);
  EXPECT_FALSE(visible_form_for(env_of("C")).utf8);
  EXPECT_FALSE(visible_form_for(env_of(std::nullopt)).utf8);
  EXPECT_TRUE(visible_form_for(env_of("C.utf8"), true).keep_line_ends);
}

}  // namespace
}  // namespace tarsel::platform
