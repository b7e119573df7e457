#pragma once
// A cooperating resident program for the model (installed by tests): it
// hooks INT 2Fh and answers function CBh. With the 7-byte signature
// "Quenaro" it confirms its presence (AL 01h) and takes notices (AL 02h
// going out, 03h back); with the 8-byte signature "TSRINT()" it confirms its
// handler service (AL 00h) and hands out, for AL 02h, a table of 256 far
// pointers, one handler per vector, null for the vectors it does not serve.
// Every other call goes on to the previous INT 2Fh handler.
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace tarsel::machine {

class Companion {
 public:
  static constexpr std::uint16_t kSegment = 0x00A0;  // loaded before the application

  explicit Companion(Machine& machine);
  // Offers a handler (an IRET in its own memory) for vector n.
  void serve(std::uint8_t n);
  FarPtr handler_for(std::uint8_t n) const;
  // Which of AX and BX its presence answers (AL 00h and 01h) clear; a
  // companion that clears only one of them is not present.
  void answer_presence_with(bool clear_ax, bool clear_bx) {
    clears_ax_ = clear_ax;
    clears_bx_ = clear_bx;
  }

  const std::vector<int>& notices() const { return notices_; }
  int table_requests() const { return table_requests_; }
  // The identification block of the last table request.
  const std::vector<std::uint8_t>& identification() const { return identification_; }

 private:
  void answer(Regs& r);
  bool signature_at(std::uint32_t at, const char* text, std::size_t length) const;

  Machine& machine_;
  FarPtr previous_;
  std::vector<int> notices_;
  int table_requests_ = 0;
  std::vector<std::uint8_t> identification_;
  bool clears_ax_ = true, clears_bx_ = true;
};

}  // namespace tarsel::machine
