#include "services/report_output/control_blanks.h"

#include <cstdint>
#include <cstring>

namespace tarsel::reports {
namespace {

// Sixteen bytes side by side (the compiler's vector registers).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Each lane 0 or FFh: whether the byte there is below 20h or is 7Fh.
Bytes16 control_lanes(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return reinterpret_cast<Bytes16>((v < 0x20) | (v == 0x7F));
}

bool any_lane(Bytes16 lanes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// True when one of the sixty-four bytes at `p` is a control byte (one test
// for four vectors).
bool sixty_four_hold_control(const char* p) {
  return any_lane(control_lanes(p) | control_lanes(p + 16) | control_lanes(p + 32) | control_lanes(p + 48));
}

bool sixteen_hold_control(const char* p) { return any_lane(control_lanes(p)); }

bool is_control(unsigned char c, Controls which) {
  if (c >= 0x20 && c != 0x7F) return false;
  return which == Controls::kAll || (c != '\r' && c != '\n' && c != '\t');
}

}  // namespace

bool holds_control(std::string_view text, Controls which) {
  const auto exact = [which](std::string_view part) {
    for (const char c : part)
      if (is_control(static_cast<unsigned char>(c), which)) return true;
    return false;
  };
  std::size_t i = 0;
  for (; i + 64 <= text.size(); i += 64)
    if (sixty_four_hold_control(text.data() + i) && exact(text.substr(i, 64))) return true;
  for (; i + 16 <= text.size(); i += 16)
    if (sixteen_hold_control(text.data() + i) && exact(text.substr(i, 16))) return true;
  if (i == text.size()) return false;
  // The last bytes, among blanks: short fields take one look.
  char tail[16];
  std::memset(tail, ' ', sizeof tail);
  std::memcpy(tail, text.data() + i, text.size() - i);
  return sixteen_hold_control(tail) && exact(text.substr(i));
}

void blank_controls(char* bytes, std::size_t size, Controls which) {
  for (std::size_t i = 0; i < size; ++i)
    if (is_control(static_cast<unsigned char>(bytes[i]), which)) bytes[i] = ' ';
}

BlankedText::BlankedText(std::string_view text, Controls which) : text_(text) {
  if (!holds_control(text, which)) return;
  copy_.assign(text);
  blank_controls(copy_.data(), copy_.size(), which);
  changed_ = true;
}

std::string blanked_fields_text(std::uint64_t fields) {
  return std::to_string(fields) + (fields == 1 ? " field" : " fields") +
         " held control bytes, written as blanks.";
}

}  // namespace tarsel::reports
