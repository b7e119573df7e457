#pragma once
// The code page of a table's texts and their conversion to UTF-8 through
// the C library's iconv. A table names its code page in its language-driver
// byte (byte 29 of the header); 0 or an unknown byte means none is named.
// A single-byte code page is converted through a table of its 256 bytes
// that iconv fills once; a multi-byte one (932, 936, 949, 950) goes through
// iconv text by text. A byte or sequence the code page does not define
// becomes U+FFFD, so the output is always valid UTF-8.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarsel::platform {

// The code page named by a language-driver byte, or 0 when the byte names none.
int code_page_of_language_driver(std::uint8_t driver);
// The iconv name of a code page number ("CP850"; 10000 is "MACINTOSH").
std::string iconv_name_of_code_page(int code_page);

class Utf8Decoder {
 public:
  // `encoding` is an iconv name ("CP1252", "ISO-8859-1", "UTF-8", ...).
  // Invalid when iconv does not know it.
  static Status open(const std::string& encoding, std::unique_ptr<Utf8Decoder>& out);
  ~Utf8Decoder();
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // Appends the UTF-8 form of `bytes` to `out`; returns how many bytes
  // (or sequences) the code page does not define, each written as U+FFFD.
  std::size_t append(std::string_view bytes, std::string& out) const;

 private:
  Utf8Decoder() = default;
  std::size_t append_multi_byte(std::string_view bytes, std::string& out) const;

  void* iconv_ = nullptr;  // iconv_t, kept for multi-byte code pages
  bool single_byte_ = false;
  bool ascii_as_is_ = false;  // bytes below 80h stand for themselves
  // The UTF-8 of each byte of a single-byte code page, and its length.
  std::array<std::array<char, 4>, 256> utf8_{};
  std::array<std::uint8_t, 256> length_{};
  std::array<std::uint8_t, 256> undefined_{};  // 1 for a byte the code page does not define
};

}  // namespace tarsel::platform
