#pragma once
// Turns the bytes a terminal sends for key presses (xterm, tmux, the Linux
// console) into PC keyboard strokes with their BIOS scan codes.
//
// Feed the bytes as they arrive and take keys with next(). A byte sequence
// that may still grow into a longer key (a lone Esc, the start of a cursor
// key sequence, part of a UTF-8 character) is held back: waiting() is then
// true, and the caller, after a short pause without further bytes
// (kEscapeTimeoutMs), calls flush() so that a lone Esc counts as the Esc key.
//
// Characters typed on a UTF-8 terminal become their code page 437 bytes;
// those the code page lacks (and the symbols of its control range, which
// would act as control keys) are ignored. Alt+letter arrives as Esc followed
// by the letter and gives the Alt scan code of the letter.
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keystroke.h"

namespace tarsel::platform {

class KeyDecoder {
 public:
  static constexpr int kEscapeTimeoutMs = 40;

  void feed(std::string_view bytes);
  std::optional<KeyStroke> next();
  bool waiting() const { return !pending_.empty(); }
  // The pause is over: what is held back is decoded as it stands.
  void flush();

 private:
  void decode(bool final);

  std::string pending_;
  std::deque<KeyStroke> keys_;
};

// The BIOS scan code of Alt with a letter or digit (0 for other characters).
std::uint8_t alt_scan_code(char ch);

}  // namespace tarsel::platform
