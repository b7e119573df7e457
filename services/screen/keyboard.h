#pragma once
// The keyboard: the type-ahead buffer in front of the terminal, the last key
// read, and putting a text of key codes into the buffer.
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/keystroke.h"
#include "platform/terminal.h"

namespace tarsel::screen {

// Thrown when a wait without limit finds the headless terminal's script used
// up: the test has no more keys to give, so the session ends here.
class InputExhausted : public std::runtime_error {
 public:
  InputExhausted() : std::runtime_error("no more keys in the script") {}
};

class Keyboard {
 public:
  void attach(platform::Terminal* terminal) { terminal_ = terminal; }
  // Called before the keyboard blocks, so the screen is shown first.
  void set_before_wait(std::function<void()> hook) { before_wait_ = std::move(hook); }

  // Waits without limit for one key and returns its code; it becomes the last key.
  int wait_key();
  // The same, but the stroke as the keyboard gave it.
  platform::KeyStroke wait_stroke();
  // True when a key is waiting (typed ahead), without taking it.
  bool key_waiting();
  int last_key() const { return last_key_; }
  void set_last_key(int code) { last_key_ = code; }

  // Drops the keys typed ahead: the buffer's and those waiting unread at
  // the terminal.
  void discard_typeahead();
  // Empties the buffer and puts each byte of `codes` into it as a key
  // (an empty text only empties it).
  void put(std::string_view codes);
  std::size_t typeahead_size() const { return buffer_.size(); }

 private:
  std::deque<platform::KeyStroke> buffer_;
  platform::Terminal* terminal_ = nullptr;
  std::function<void()> before_wait_;
  int last_key_ = 0;
};

}  // namespace tarsel::screen
