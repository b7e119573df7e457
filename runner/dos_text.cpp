/*
 * Sends text to DOS in pieces, each copied to the DTA buffer and closed with its own '$'.
 */
#include "runner/dos_text.h"

namespace tarsel::runner {

void write_dos_text(RunnerState& s, std::string_view text) {
  constexpr std::size_t kPiece = 120;
  // 250 characters go out as 120, 120 and 10; empty text makes no call.
  for (std::size_t pos = 0; pos < text.size(); pos += kPiece) {
    const auto piece = text.substr(pos, kPiece);
    const auto at = s.resident(resident::kDta);
    s.m.memory().write_text(at, piece);
    s.m.memory().set_byte(at + static_cast<std::uint32_t>(piece.size()), '$');
    machine::Regs r;
    r.set_ah(0x09);
    r.ds = s.seg;
    r.dx = resident::kDta;
    s.dos(r);
  }
}

}  // namespace tarsel::runner
