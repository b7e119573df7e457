/*
 * Turns table bytes into UTF-8 by probing the encoding once and then choosing one of two paths.
 * Opening a decoder converts each of the 256 byte values alone, which both fills the lookup table
 * and shows whether the encoding is single-byte. After that, appending text uses only the table
 * for a single-byte encoding, while other encodings go through the kept iconv descriptor on each
 * call. That descriptor carries conversion state, so it is reset before every new text and after
 * each bad sequence.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tarsel::platform {
namespace {

struct DriverCodePage {
  std::uint8_t driver;
  int code_page;
};

// The language drivers of dBASE, FoxPro and Visual FoxPro tables.
constexpr DriverCodePage kDrivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
    {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
    {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
    {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},  {0x78, 950},  {0x79, 949},
    {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x7D, 1255},  {0x7E, 1256}, {0x86, 737},  {0x87, 852},
    {0x88, 857},  {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253}, {0xCC, 1257},
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The header holds the descriptor as a void pointer, which spares its users <iconv.h>.
iconv_t as_iconv(void* p) { return static_cast<iconv_t>(p); }

// The UTF-8 of one byte, or nothing when the byte alone is no character.
std::string convert_one(iconv_t cd, unsigned char byte) {
  // Clears the state a previous byte may have left, such as a lead byte still waiting for its
  // second one, so that each byte is judged on its own.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(byte);
  char out[16];
  char* in_p = &in;
  char* out_p = out;
  std::size_t in_left = 1, out_left = sizeof out;
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) return {};
  // The call without input writes out what iconv still holds back, for instance a character that
  // could have combined with a following one. Without it such a byte would look as if it had no
  // conversion.
  if (iconv(cd, nullptr, nullptr, &out_p, &out_left) == static_cast<std::size_t>(-1)) return {};
  return std::string(out, static_cast<std::size_t>(out_p - out));
}

}  // namespace

int code_page_of_language_driver(std::uint8_t driver) {
  for (const auto& d : kDrivers)
    if (d.driver == driver) return d.code_page;
  return 0;
}

// Expects a real code page number: the 0 that stands for "none named" would come out as "CP0".
std::string iconv_name_of_code_page(int code_page) {
  return code_page == 10000 ? "MACINTOSH" : "CP" + std::to_string(code_page);
}

Status Utf8Decoder::open(const std::string& encoding, std::unique_ptr<Utf8Decoder>& out) {
  const iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Status::Invalid("unknown encoding " + encoding);
  // From here the decoder owns the descriptor, and its destructor closes it on every way out.
  std::unique_ptr<Utf8Decoder> d(new Utf8Decoder());
  d->iconv_ = cd;
  // A code page in which every byte converts alone is a single-byte one;
  // one with a lead byte that needs a second byte is not.
  bool every_byte = true;
  d->ascii_as_is_ = true;
  for (int b = 0; b < 256; ++b) {
    std::string utf8 = convert_one(cd, static_cast<unsigned char>(b));
    // Four bytes is the size of a table slot, so this test also bounds the memcpy below. In CP932,
    // byte 81h is a lead byte and fails with EINVAL, which rules out the single-byte path.
    if (utf8.empty() || utf8.size() > 4) {
      // EILSEQ marks an undefined byte; EINVAL a lead byte cut short.
      if (errno == EINVAL) every_byte = false;
      utf8 = kReplacement;
      d->undefined_[static_cast<std::size_t>(b)] = 1;
    }
    // An encoding may give low bytes other meanings: in the EBCDIC page CP037 the letter A is C1h,
    // not 41h. The plain copy in append must then stay off.
    if (b < 0x80 && (utf8.size() != 1 || utf8[0] != static_cast<char>(b))) d->ascii_as_is_ = false;
    std::memcpy(d->utf8_[static_cast<std::size_t>(b)].data(), utf8.data(), utf8.size());
    d->length_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(utf8.size());
  }
  d->single_byte_ = every_byte;
  out = std::move(d);
  return Status::Ok();
}

Utf8Decoder::~Utf8Decoder() {
  if (iconv_) iconv_close(as_iconv(iconv_));
}

std::size_t Utf8Decoder::append(std::string_view bytes, std::string& out) const {
  if (!single_byte_) return append_multi_byte(bytes, out);
  std::size_t undefined = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (ascii_as_is_) {
      // Finds the stretch that can be copied unchanged. For the CP437 bytes "Stra", E1h, "e 12"
      // the first word contains E1h, so the word loop stops at once and the byte loop moves run to
      // 4. "Stra" is copied, E1h goes through the table, and the outer loop resumes at index 5.
      std::size_t run = i;
      // Eight bytes at a time while none has its high bit set.
      for (std::uint64_t word = 0; run + 8 <= bytes.size(); run += 8) {
        // memcpy allows a load from any alignment.
        std::memcpy(&word, bytes.data() + run, 8);
        if (word & 0x8080808080808080u) break;
      }
      while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
      out.append(bytes.data() + i, run - i);
      if ((i = run) == bytes.size()) break;
    }
    const auto b = static_cast<unsigned char>(bytes[i++]);
    out.append(utf8_[b].data(), length_[b]);
    undefined += undefined_[b];
  }
  return undefined;
}

std::size_t Utf8Decoder::append_multi_byte(std::string_view bytes, std::string& out) const {
  const iconv_t cd = as_iconv(iconv_);
  std::size_t undefined = 0;
  // The descriptor still holds whatever state the probing in open or an earlier text left behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buffer[4096];
  while (in_left > 0) {
    char* out_p = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &in_left, &out_p, &out_left);
    // Output made before an error is kept first, so the replacement character lands in its right
    // place. On E2BIG nothing is wrong: the buffer was full, and the next round goes on from where
    // iconv stopped.
    out.append(buffer, static_cast<std::size_t>(out_p - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte that starts no character here, or a sequence cut short at the end.
      out += kReplacement;
      ++undefined;
      // Skips just one byte, since the next may start a good character. In CP932, 81h followed by
      // a space gives U+FFFD and then the space. The skip also guarantees that the loop ends.
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return undefined;
}

}  // namespace tarsel::platform
