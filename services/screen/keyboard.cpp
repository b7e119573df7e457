/*
 * Serves keys from the type-ahead buffer first and asks the terminal only when it is empty. A key
 * becomes the last key when it is taken, not when it is merely seen.
 */
#include "services/screen/keyboard.h"

#include "services/screen/key_codes.h"

namespace tarsel::screen {

platform::KeyStroke Keyboard::wait_stroke() {
  if (buffer_.empty()) {
    if (before_wait_) before_wait_();
    if (!terminal_) throw InputExhausted();
    std::optional<platform::KeyStroke> k = terminal_->read_key(-1);
    if (!k) throw InputExhausted();
    buffer_.push_back(*k);
  }
  platform::KeyStroke k = buffer_.front();
  buffer_.pop_front();
  last_key_ = key_code(k);
  return k;
}

int Keyboard::wait_key() {
  wait_stroke();
  return last_key_;
}

bool Keyboard::key_waiting() {
  if (!buffer_.empty()) return true;
  if (!terminal_) return false;
  if (before_wait_) before_wait_();
  if (std::optional<platform::KeyStroke> k = terminal_->read_key(0)) {
    // The polled stroke is kept for the next wait, which would otherwise miss it.
    buffer_.push_back(*k);
    return true;
  }
  return false;
}

void Keyboard::discard_typeahead() {
  buffer_.clear();
  if (terminal_) terminal_->discard_pending_input();
}

void Keyboard::put(std::string_view codes) {
  discard_typeahead();
  for (unsigned char c : codes)
    if (c != 0) buffer_.push_back(platform::KeyStroke{c, 0});
}

}  // namespace tarsel::screen
