/*
 * Splits a stream of terminal bytes into key strokes. Bytes collect in pending_, and decode takes
 * one unit at a time off its front through decode_one, which hands escape sequences and UTF-8
 * characters to their own decoders. Each decoder reports how many bytes it used and perhaps a key,
 * or that it needs more bytes; the finished keys wait in keys_ for next(). The final flag, set by
 * flush(), forbids waiting, so what is left must be used up. A stroke with character 0 is a key
 * known by its scan code alone.
 */
#include "platform/key_decoder.h"

#include <array>
#include <vector>

#include "platform/cp437.h"

namespace tarsel::platform {
namespace {

constexpr char kEsc = 0x1B;

// Scan codes of the editing and cursor keys: plain (and shifted), with Ctrl,
// with Alt.
struct CursorKey {
  std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey kUpKey{0x48, 0x8D, 0x98}, kDownKey{0x50, 0x91, 0xA0}, kLeftKey{0x4B, 0x73, 0x9B},
    kRightKey{0x4D, 0x74, 0x9D}, kHomeKey{0x47, 0x77, 0x97}, kEndKey{0x4F, 0x75, 0x9F},
    kPgUpKey{0x49, 0x84, 0x99}, kPgDnKey{0x51, 0x76, 0xA1}, kInsKey{0x52, 0x92, 0xA2},
    kDelKey{0x53, 0x93, 0xA3};

// The modifier parameter of xterm sequences: 1 + (1 shift, 2 alt, 4 ctrl).
bool has_ctrl(int modifier) { return modifier > 1 && ((modifier - 1) & 4); }
// Example: modifier 6 is 1 + 5, and 5 has the bits 4 and 1, so it means Ctrl with Shift.
bool has_alt(int modifier) { return modifier > 1 && ((modifier - 1) & 2); }
bool has_shift(int modifier) { return modifier > 1 && ((modifier - 1) & 1); }

// Ctrl wins over Alt when both are held, and Shift alone gives the plain code.
KeyStroke cursor_key(const CursorKey& k, int modifier) {
  if (has_ctrl(modifier)) return {0, k.ctrl};
  if (has_alt(modifier)) return {0, k.alt};
  return {0, k.plain};
}

// F1..F12 with modifiers.
KeyStroke function_key(int n, int modifier) {
  // F11 and F12 have codes apart from the first ten, in pairs for plain, Shift, Ctrl and Alt.
  // Ctrl+F12 is 0x86 + 4 = 0x8A.
  if (n >= 11) {
    const std::uint8_t base = static_cast<std::uint8_t>(0x85 + (n - 11));
    if (has_ctrl(modifier)) return {0, static_cast<std::uint8_t>(base + 4)};
    if (has_alt(modifier)) return {0, static_cast<std::uint8_t>(base + 6)};
    if (has_shift(modifier)) return {0, static_cast<std::uint8_t>(base + 2)};
    return {0, base};
  }
  // Each group of ten codes is consecutive, so the key's offset from F1 selects the code within
  // it.
  const auto off = static_cast<std::uint8_t>(n - 1);
  if (has_ctrl(modifier)) return {0, static_cast<std::uint8_t>(scan::kCtrlF1 + off)};
  if (has_alt(modifier)) return {0, static_cast<std::uint8_t>(scan::kAltF1 + off)};
  if (has_shift(modifier)) return {0, static_cast<std::uint8_t>(scan::kShiftF1 + off)};
  return {0, static_cast<std::uint8_t>(scan::kF1 + off)};
}

// The scan code of a letter key (the same for plain, Ctrl and Alt).
std::uint8_t letter_scan(char ch) {
  static constexpr std::array<std::uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (ch >= 'a' && ch <= 'z') return kLetters[static_cast<std::size_t>(ch - 'a')];
  if (ch >= 'A' && ch <= 'Z') return kLetters[static_cast<std::size_t>(ch - 'A')];
  // 0 means no letter; alt_scan passes it on and decode_escape tests for it.
  return 0;
}

// Key of a "CSI n ~" sequence; nullopt for numbers that name no key here.
std::optional<KeyStroke> tilde_key(int n, int modifier) {
  // The numbering has gaps at 16 and 22, hence the different offsets: 15 is F5, 17 is F6, 21 is
  // F10 and 23 is F11.
  switch (n) {
    case 1:
    case 7:
      return cursor_key(kHomeKey, modifier);
    case 2:
      return cursor_key(kInsKey, modifier);
    case 3:
      return cursor_key(kDelKey, modifier);
    case 4:
    case 8:
      return cursor_key(kEndKey, modifier);
    case 5:
      return cursor_key(kPgUpKey, modifier);
    case 6:
      return cursor_key(kPgDnKey, modifier);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(n - 10, modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(n - 11, modifier);
    case 23:
    case 24:
      return function_key(n - 12, modifier);
    // rxvt: shifted F3..F10 as 25..34 (skipping 27 and 30).
    case 25:
    case 26:
      // The number itself says Shift, so modifier 2 is passed in place of the one received: 25
      // gives Shift+F3.
      return function_key(n - 22, 2);
    case 28:
    case 29:
      return function_key(n - 23, 2);
    case 31:
    case 32:
    case 33:
    case 34:
      return function_key(n - 24, 2);
    default:
      return std::nullopt;
  }
}

// Key of a sequence ending in a letter (CSI or SS3 form).
std::optional<KeyStroke> letter_final_key(char final, int modifier) {
  switch (final) {
    case 'A':
      return cursor_key(kUpKey, modifier);
    case 'B':
      return cursor_key(kDownKey, modifier);
    case 'C':
      return cursor_key(kRightKey, modifier);
    case 'D':
      return cursor_key(kLeftKey, modifier);
    case 'H':
      return cursor_key(kHomeKey, modifier);
    case 'F':
      return cursor_key(kEndKey, modifier);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // The letters P to S follow one another, so R gives F3.
      return function_key(final - 'P' + 1, modifier);
    case 'M':
      return KeyStroke{13, scan::kEnter};  // keypad Enter
    case 'Z':
      return KeyStroke{0, scan::kTab};  // Shift+Tab
    default:
      return std::nullopt;
  }
}

// Splits at semicolons: "1;5" gives 1 and 5. Missing numbers are 0 and the list is never empty, so
// callers may read the first entry unchecked. Characters other than digits and semicolons are
// ignored.
std::vector<int> parse_params(std::string_view text) {
  std::vector<int> out{0};
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      out.back() = out.back() * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing int; no key number or modifier comes
      // near it.
      if (out.back() > 1000) out.back() = 1000;
    }
  }
  return out;
}

KeyStroke plain_byte_key(unsigned char b) {
  switch (b) {
    case 0x0D:
      return {13, scan::kEnter};
    case 0x0A:
      return {10, scan::kEnter};
    case 0x09:
      return {9, scan::kTab};
    case 0x08:
    case 0x7F:
      return {8, scan::kBackspace};
    default:
      break;
  }
  // Ctrl with a letter arrives as the letter's place in the alphabet: 3 becomes 'c' and takes the
  // scan code of C.
  if (b >= 1 && b <= 26) return {b, letter_scan(static_cast<char>('a' + b - 1))};
  return {b, letter_scan(static_cast<char>(b))};
}

// kIncomplete leaves the bytes for later. The other two consume them, and kKey may still come
// without a key when a complete sequence names none.
enum class Step { kKey, kIncomplete, kSkip };

std::uint8_t alt_scan(char ch) {
  // The digit 0 follows 9 in the code order, so it cannot be computed from its distance to '1'.
  if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(0x78 + (ch - '1'));
  if (ch == '0') return 0x81;
  return letter_scan(ch);
}

// Tries a bracket or O sequence first, then Alt with a key, then Esc by itself. The caller's key
// stays empty unless one is recognised.
Step decode_escape(std::string_view bytes, bool final, std::size_t& used, std::optional<KeyStroke>& key) {
  const std::string_view p(bytes);
  // Uses the Esc byte only, so whatever follows is decoded afresh. Flushing Esc [ 1 gives the
  // three keys Esc, '[' and '1'.
  auto lone_escape = [&] {
    used = 1;
    key = KeyStroke{27, scan::kEsc};
    return Step::kKey;
  };
  auto incomplete = [&] { return final ? lone_escape() : Step::kIncomplete; };
  if (p.size() < 2) return incomplete();
  const char second = p[1];
  if (second == '[' || second == 'O') {
    std::size_t i = 2;
    if (second == '[' && p.size() > 2 && p[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
      if (p.size() < 4) return incomplete();
      used = 4;
      if (p[3] >= 'A' && p[3] <= 'E') key = function_key(p[3] - 'A' + 1, 1);
      return Step::kKey;
    }
    // Skips parameter and intermediate bytes up to the byte that ends the sequence. Running out of
    // input here means the rest may still arrive.
    while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x20 &&
           static_cast<unsigned char>(p[i]) <= 0x3F)
      ++i;
    if (i >= p.size()) return incomplete();
    const auto final_byte = static_cast<unsigned char>(p[i]);
    used = i + 1;
    if (final_byte < 0x40 || final_byte > 0x7E) {
      used = i;  // a broken sequence: drop it, decode the byte that broke it on its own
      return Step::kSkip;
    }
    const std::vector<int> params = parse_params(p.substr(2, i - 2));
    // The modifier is the second parameter, as in Esc [ 1 ; 5 A for Ctrl+Up. The O form may carry
    // it as its only parameter: Esc O 5 P is Ctrl+F1.
    const int modifier = params.size() > 1 ? params[1] : (second == 'O' ? params[0] : 1);
    if (final_byte == '~')
      key = tilde_key(params[0], modifier);
    else
      key = letter_final_key(static_cast<char>(final_byte), modifier);
    return Step::kKey;
  }
  if (alt_scan(second) != 0) {
    used = 2;
    key = KeyStroke{0, alt_scan(second)};
    return Step::kKey;
  }
  // The second byte belongs to no Alt key, so Esc counts at once, without waiting for a flush. Of
  // two Esc bytes the first is a key and the second is held back.
  return lone_escape();
}

// Builds the code point from the lead byte and six bits of each following byte: C3 A9 gives (3 <<
// 6) | 0x29 = 0xE9, an e with acute accent.
Step decode_utf8(std::string_view bytes, bool final, std::size_t& used, std::optional<KeyStroke>& key) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t len = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  } else {
    // A stray continuation byte or an impossible lead byte is dropped alone, so decoding resumes
    // at the next byte.
    used = 1;
    return Step::kSkip;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= bytes.size()) {
      if (!final) return Step::kIncomplete;
      // A character cut off at a flush is dropped whole, not turned into keys byte by byte.
      used = bytes.size();
      return Step::kSkip;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c & 0xC0) != 0x80) {
      // The byte that broke the character is not consumed, as it may be a key of its own.
      used = i;
      return Step::kSkip;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  used = len;
  const std::optional<std::uint8_t> byte = unicode_to_cp437(cp);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return Step::kSkip;
  key = KeyStroke{*byte, 0};
  return Step::kKey;
}

Step decode_one(std::string_view bytes, bool final, std::size_t& used, std::optional<KeyStroke>& key) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == kEsc) return decode_escape(bytes, final, used, key);
  if (b >= 0x80) return decode_utf8(bytes, final, used, key);
  used = 1;
  // A NUL byte gives no stroke, since character 0 marks keys without a character.
  if (b == 0) return Step::kSkip;
  key = plain_byte_key(b);
  return Step::kKey;
}

}  // namespace

std::uint8_t alt_scan_code(char ch) { return alt_scan(ch); }

// Joins the new bytes to those held back, so a key split between two reads is still recognised:
// Esc, then "[A", gives Up if no flush comes between.
void KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  decode(false);
}

void KeyDecoder::flush() { decode(true); }

std::optional<KeyStroke> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  KeyStroke k = keys_.front();
  keys_.pop_front();
  return k;
}

// Each step that is not incomplete uses at least one byte, so the loop ends. With final set no
// step is incomplete, so pending_ is empty afterwards and waiting() turns false.
void KeyDecoder::decode(bool final) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    std::size_t used = 0;
    std::optional<KeyStroke> key;
    if (decode_one(std::string_view(pending_).substr(pos), final, used, key) == Step::kIncomplete) break;
    if (key) keys_.push_back(*key);
    pos += used;
  }
  // Removes the used bytes once, after the loop; the views handed to decode_one point into
  // pending_, which must not change while they are in use.
  pending_.erase(0, pos);
}

}  // namespace tarsel::platform
