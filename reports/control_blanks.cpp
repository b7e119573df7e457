/*
 * Looks for control bytes eight at a time and turns them into blanks. BlankedText asks
 * holds_control() first and makes its copy only when there is something to blank, so clean text
 * costs one scan. The length never changes, as each control byte becomes one blank.
 */
#include "reports/control_blanks.h"

#include <cstdint>
#include <cstring>

namespace tarsel::reports {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// True when a byte of the word is below 20h or is 7Fh (exact: a borrow can
// only mark bytes above one that is truly below).
constexpr bool word_has_control(std::uint64_t word) {
  // Subtracting 20h sets the high bit of a smaller byte: 1Bh becomes FBh, while 41h becomes 21h.
  // `~word` leaves out bytes that had the bit already, such as E9h.
  const std::uint64_t below_blank = (word - kOnes * 0x20) & ~word & kHighBits;
  // The XOR turns 7Fh alone into 0, which the same borrow test then finds.
  const std::uint64_t del = word ^ (kOnes * 0x7F);
  return (below_blank | ((del - kOnes) & ~del & kHighBits)) != 0;
}

bool is_control(unsigned char c, Controls which) {
  if (c >= 0x20 && c != 0x7F) return false;
  return which == Controls::kAll || (c != '\r' && c != '\n' && c != '\t');
}

}  // namespace

bool holds_control(std::string_view text, Controls which) {
  std::size_t i = 0;
  for (std::uint64_t word = 0; i + 8 <= text.size(); i += 8) {
    // memcpy reads the word at any alignment, and byte order does not matter to the test.
    std::memcpy(&word, text.data() + i, 8);
    if (!word_has_control(word)) continue;
    // The word test ignores `which`: a tab marks the word even when tabs may stay, so its bytes
    // decide.
    for (std::size_t k = i; k < i + 8; ++k)
      if (is_control(static_cast<unsigned char>(text[k]), which)) return true;
  }
  for (; i < text.size(); ++i)
    if (is_control(static_cast<unsigned char>(text[i]), which)) return true;
  return false;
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
