/*
 * Checks the language-driver table and the decoding of short texts to UTF-8 for single-byte and
 * multi-byte encodings, with the expected characters given as Unicode escapes. decoded() opens a
 * new decoder for each text, so no conversion state passes from one case to the next.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace tarsel::platform {
namespace {

std::string decoded(const std::string& encoding, std::string_view bytes) {
  std::unique_ptr<Utf8Decoder> d;
  EXPECT_TRUE(Utf8Decoder::open(encoding, d).ok()) << encoding;
  std::string out;
  if (d) d->append(bytes, out);
  return out;
}

struct DriverCase {
  std::uint8_t driver;
  int code_page;
};

TEST(CodePage, LanguageDriversNameTheirCodePages) {
  // 00h and FFh are not in the driver table, so the look-up falls through to 0.
  constexpr DriverCase kCases[] = {{0x01, 437}, {0x02, 850}, {0x03, 1252}, {0x64, 852}, {0x65, 866},
                                   {0xC9, 1251}, {0xC8, 1250}, {0x7B, 932}, {0x00, 0},   {0xFF, 0}};
  for (const auto& c : kCases) EXPECT_EQ(code_page_of_language_driver(c.driver), c.code_page) << int(c.driver);
  EXPECT_EQ(iconv_name_of_code_page(850), "CP850");
}

struct DecodeCase {
  const char* encoding;
  std::string_view bytes;
  const char* utf8;
};

TEST(CodePage, TextsOfEachCodePageBecomeTheirCharacters) {
  // The last byte of the CP932 text, 7Bh, is below 80h but is the second half of a character, so
  // it must not come out as a brace.
  const DecodeCase kCases[] = {
      {"CP437", "caf\x82 \xC9\xCD\xBB", "caf\u00E9 \u2554\u2550\u2557"},
      {"CP850", "Se\xA4or \x9D", "Se\u00F1or \u00D8"},
      {"CP1252", "Caf\xE9 \x80 \x93x\x94", "Caf\u00E9 \u20AC \u201Cx\u201D"},
      {"CP852", "\xA4\x86", "\u0104\u0107"},
      {"CP866", "\x8F\xE0\xA8\xA2\xA5\xE2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"CP1251", "\xCF\xF0\xE8", "\u041F\u0440\u0438"},
      {"CP932", "\x93\xFA\x96\x7B", "\u65E5\u672C"},
      // Bytes the code page does not define, and a lead byte cut short.
      {"CP1252", "a\x81z", "a\uFFFDz"},
      {"CP932", "x\x93", "x\uFFFD"},
      {"UTF-8", "ok \xC3\xA9 \xFF", "ok \u00E9 \uFFFD"},
  };
  for (const auto& c : kCases) EXPECT_EQ(decoded(c.encoding, c.bytes), c.utf8) << c.encoding;
}

TEST(CodePage, ControlBytesStayControlCharacters) {
  EXPECT_EQ(decoded("CP437", std::string_view("a\r\n\tb", 5)), "a\r\n\tb");
}

TEST(CodePage, UnknownEncodingIsRefused) {
  std::unique_ptr<Utf8Decoder> d;
  EXPECT_FALSE(Utf8Decoder::open("NO-SUCH-CODE-PAGE", d).ok());
  // open() sets its result only on success, so d is still null.
  EXPECT_EQ(d, nullptr);
}

}  // namespace
}  // namespace tarsel::platform
