/*
 * Checks the terminal key decoder by feeding it byte strings and comparing the keystrokes that
 * come out. A table pairs single sequences with the one key they must give; the tests after it
 * cover input that gives no key, sequences and characters cut between reads, several keys in one
 * read and a broken sequence. Tests that only need the final keys go through decode_all, while
 * those about waiting hold a decoder themselves and look at it between feeds. The last test cuts
 * pseudo-random byte strings at pseudo-random places and expects the keys of the uncut string.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarsel::platform {
namespace {

// The flush stands for the pause after the input: without it a trailing Esc would stay held back
// and be missing from the result.
std::vector<KeyStroke> decode_all(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes);
  d.flush();
  std::vector<KeyStroke> out;
  while (auto k = d.next()) out.push_back(*k);
  return out;
}

struct Case {
  const char* what;
  std::string_view bytes;
  KeyStroke key;
};

// Extended keys have ascii 0, so the scan code alone tells them apart.
constexpr KeyStroke ext(std::uint8_t s) { return {0, s}; }

// The number after the semicolon is the modifier: 2 is Shift, 3 is Alt, 5 is Ctrl. Function keys
// count up from the first of their row, so Shift+F10 is 54h + 9 = 5Dh and Ctrl+F5 is 5Eh + 4 =
// 62h. The bytes of alt+1 are two literals because a hex escape takes in every hex digit that
// follows, and the 1 would become part of it.
const Case kCases[] = {
    {"letter", "a", {'a', 0x1E}},
    {"digit", "7", {'7', 0}},
    {"enter is CR", "\r", {13, scan::kEnter}},
    {"backspace as DEL", "\x7f", {8, scan::kBackspace}},
    {"backspace as BS", "\x08", {8, scan::kBackspace}},
    {"tab", "\t", {9, scan::kTab}},
    {"ctrl+w", "\x17", {23, 0x11}},
    {"up xterm", "\x1b[A", ext(scan::kUp)},
    {"up application mode", "\x1bOA", ext(scan::kUp)},
    {"down", "\x1b[B", ext(scan::kDown)},
    {"right", "\x1b[C", ext(scan::kRight)},
    {"left", "\x1b[D", ext(scan::kLeft)},
    {"home CSI H", "\x1b[H", ext(scan::kHome)},
    {"home SS3 H", "\x1bOH", ext(scan::kHome)},
    {"home 1~ (tmux, Linux console)", "\x1b[1~", ext(scan::kHome)},
    {"home 7~ (rxvt)", "\x1b[7~", ext(scan::kHome)},
    {"end CSI F", "\x1b[F", ext(scan::kEnd)},
    {"end SS3 F", "\x1bOF", ext(scan::kEnd)},
    {"end 4~", "\x1b[4~", ext(scan::kEnd)},
    {"end 8~", "\x1b[8~", ext(scan::kEnd)},
    {"insert", "\x1b[2~", ext(scan::kIns)},
    {"delete", "\x1b[3~", ext(scan::kDel)},
    {"page up", "\x1b[5~", ext(scan::kPgUp)},
    {"page down", "\x1b[6~", ext(scan::kPgDn)},
    {"ctrl+page up", "\x1b[5;5~", ext(scan::kCtrlPgUp)},
    {"ctrl+page down", "\x1b[6;5~", ext(scan::kCtrlPgDn)},
    {"ctrl+home", "\x1b[1;5H", ext(scan::kCtrlHome)},
    {"ctrl+end", "\x1b[1;5F", ext(scan::kCtrlEnd)},
    {"ctrl+left", "\x1b[1;5D", ext(scan::kCtrlLeft)},
    {"ctrl+right", "\x1b[1;5C", ext(scan::kCtrlRight)},
    {"F1 SS3", "\x1bOP", ext(scan::kF1)},
    {"F4 SS3", "\x1bOS", ext(0x3E)},
    {"F1 11~ (rxvt)", "\x1b[11~", ext(scan::kF1)},
    {"F1 Linux console", "\x1b[[A", ext(scan::kF1)},
    {"F5 Linux console", "\x1b[[E", ext(0x3F)},
    {"F5", "\x1b[15~", ext(0x3F)},
    {"F6", "\x1b[17~", ext(0x40)},
    {"F10", "\x1b[21~", ext(scan::kF10)},
    {"shift+F1 xterm", "\x1b[1;2P", ext(scan::kShiftF1)},
    {"shift+F10", "\x1b[21;2~", ext(0x5D)},
    {"ctrl+F1", "\x1b[1;5P", ext(scan::kCtrlF1)},
    {"ctrl+F5", "\x1b[15;5~", ext(0x62)},
    {"alt+F1", "\x1b[1;3P", ext(scan::kAltF1)},
    {"alt+F10", "\x1b[21;3~", ext(0x71)},
    {"shift+F3 rxvt", "\x1b[25~", ext(0x56)},
    {"shift+tab", "\x1b[Z", ext(scan::kTab)},
    {"keypad enter", "\x1bOM", {13, scan::kEnter}},
    {"alt+x", "\x1bx", ext(0x2D)},
    {"alt+Q upper", "\x1bQ", ext(0x10)},
    {"alt+1",
     "\x1b"
     "1",
     ext(0x78)},
    {"lone esc", "\x1b", {27, scan::kEsc}},
    {"e acute UTF-8", "\xc3\xa9", {130, 0}},
    {"box drawing UTF-8", "\xe2\x95\x90", {205, 0}},
    {"pound sign", "\xc2\xa3", {156, 0}},
};

TEST(KeyDecoder, DecodesEachSequenceToOneKey) {
  for (const Case& c : kCases) {
    const std::vector<KeyStroke> keys = decode_all(c.bytes);
    // Asserted, not just expected, because keys[0] does not exist in an empty result.
    ASSERT_EQ(keys.size(), 1u) << c.what;
    EXPECT_EQ(keys[0].ascii, c.key.ascii) << c.what;
    EXPECT_EQ(keys[0].scan, c.key.scan) << c.what;
  }
}

// decode_all flushes, so an empty result means the bytes were dropped and not merely held back.
TEST(KeyDecoder, IgnoresWhatTheCodePageCannotHold) {
  EXPECT_TRUE(decode_all("\xe4\xb8\xad").empty());      // a CJK character
  EXPECT_TRUE(decode_all("\xf0\x9f\x98\x80").empty());  // an emoji
  EXPECT_TRUE(decode_all("\xe2\x98\xba").empty());      // the smiley of byte 1 would act as Ctrl+A
  EXPECT_TRUE(decode_all("\xff\xfe").empty());          // not UTF-8 at all
  EXPECT_TRUE(decode_all("\x1b[99~").empty());          // a key this system has no use for
}

TEST(KeyDecoder, HoldsAnEscapeUntilTheSequenceIsCompleteOrThePauseEnds) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_TRUE(d.waiting());
  EXPECT_FALSE(d.next());
  // Esc and the bracket are still only the start of a sequence, so no key may come out before the
  // final letter.
  d.feed("[");
  EXPECT_FALSE(d.next());
  d.feed("A");
  EXPECT_FALSE(d.waiting());
  EXPECT_EQ(d.next(), (KeyStroke{0, scan::kUp}));

  // The same lone byte again, but now the flush ends the wait and turns it into the Esc key.
  d.feed("\x1b");
  d.flush();
  EXPECT_EQ(d.next(), (KeyStroke{27, scan::kEsc}));
  EXPECT_FALSE(d.waiting());
}

TEST(KeyDecoder, SplitUtf8CharacterWaitsForItsLastByte) {
  KeyDecoder d;
  d.feed("\xc3");
  EXPECT_FALSE(d.next());
  // The second byte completes the character, and the x in the same read must still come out as a
  // key of its own.
  d.feed("\xa9x");
  EXPECT_EQ(d.next(), (KeyStroke{130, 0}));
  EXPECT_EQ(d.next()->ascii, 'x');
}

TEST(KeyDecoder, KeysInOneReadComeOutInOrder) {
  const std::vector<KeyStroke> keys = decode_all("ab\x1b[A\r\x1b\x1b[6~\x1b");
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_EQ(keys[0].ascii, 'a');
  EXPECT_EQ(keys[1].ascii, 'b');
  EXPECT_EQ(keys[2].scan, scan::kUp);
  EXPECT_EQ(keys[3].ascii, 13);
  EXPECT_EQ(keys[4].ascii, 27);  // Esc followed by a sequence is a lone Esc
  EXPECT_EQ(keys[5].scan, scan::kPgDn);
  EXPECT_EQ(keys[6].ascii, 27);
}

TEST(KeyDecoder, BrokenSequenceIsDroppedAndWhatFollowsStillDecodes) {
  // Byte 1 cannot continue the sequence begun by Esc, bracket and 1. Those three give no key, yet
  // byte 1 itself is not lost with them: it comes out as Ctrl+A, before the q.
  const std::vector<KeyStroke> keys = decode_all("\x1b[1\x01q");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].ascii, 1);
  EXPECT_EQ(keys[1].ascii, 'q');
}

}  // namespace
}  // namespace tarsel::platform

namespace tarsel::platform {
namespace {

// However the bytes of one burst are cut into reads, the keys are the same.
TEST(KeyDecoder, KeysDoNotDependOnHowTheBytesArrive) {
  // Fragments of escape sequences and UTF-8 characters, a few plain keys and an invalid byte, so
  // that joining them at random makes whole, cut-off and broken sequences.
  const std::string_view kPieces[] = {"\x1b", "[",    "O",    "1",    ";",    "5",  "~",    "A", "P",    "x",
                                      "\xc3", "\xa9", "\xe2", "\x95", "\x90", "\r", "\x7f", "[", "\xff", "2"};
  // A fixed seed makes each run try the same strings, so a round number in a failure message can
  // be reproduced.
  std::uint32_t seed = 12345;
  // The comma operator updates the seed first and then yields 15 of its upper bits, since the low
  // bits of such a generator repeat after short periods.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int n = 1 + static_cast<int>(next() % 12);
    for (int i = 0; i < n; ++i) bytes += kPieces[next() % std::size(kPieces)];
    const std::vector<KeyStroke> whole = decode_all(bytes);
    KeyDecoder d;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t len = 1 + next() % 4;
      // A length past the end is cut short by substr, and at then passes the size, which ends the
      // loop.
      d.feed(std::string_view(bytes).substr(at, len));
      at += len;
    }
    // Flushed once, after the last piece: a flush between pieces would count as a pause and could
    // rightly change the keys.
    d.flush();
    std::vector<KeyStroke> pieces;
    while (auto k = d.next()) pieces.push_back(*k);
    ASSERT_EQ(pieces.size(), whole.size()) << "round " << round;
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(pieces[i], whole[i]) << "round " << round;
    EXPECT_FALSE(d.waiting());
  }
}

}  // namespace
}  // namespace tarsel::platform
