/*
 * Calls the companion through INT 2Fh with one shared register setup and takes AX and BX both zero
 * as the sign that it is there. The notice path probes and then sends; the handler path probes,
 * refreshes the identification block and then asks for the handler table. A failed step ends
 * either path quietly.
 */
#include "runner/companion_client.h"

namespace tarsel::runner {

namespace {

bool multiplex_usable(const RunnerState& s) { return !s.saved_vector(0x2F).is_null(); }

machine::Regs call(RunnerState& s, std::uint8_t al, std::uint16_t signature) {
  machine::Regs r;
  r.ax = static_cast<std::uint16_t>(0xCB00 | al);
  // A chain that leaves the registers alone returns BX as FFFFh, which the callers do not take for
  // an answer.
  r.bx = 0xFFFF;
  r.ds = s.seg;
  r.dx = signature;
  r.es = s.seg;
  r.di = resident::kIdentification;
  s.m.interrupt(0x2F, r);
  return r;
}

}  // namespace

void write_identification_block(RunnerState& s) {
  auto& mem = s.m.memory();
  const auto at = s.resident(resident::kIdentification);
  const auto settings = s.settings();
  mem.write_text(at, "Kavimo");
  mem.set_byte(at + 6, settings.companion_handlers ? 1 : 0);
  mem.set_byte(at + 7, s.chain_continues() ? 1 : 0);
  mem.set_byte(at + 8, settings.overwrite_named_swap_file ? 1 : 0);
  mem.set_byte(at + 9, settings.copy_free_blocks ? 1 : 0);
  mem.set_word(at + 10, settings.restore_drive_and_directory ? 1 : 0);
  mem.set_word(at + 12, settings.save_and_restore_screen ? 1 : 0);
  mem.set_byte(at + 14, settings.ems_allowed ? 1 : 0);
  mem.set_byte(at + 15, settings.xms_allowed ? 1 : 0);
}

void send_companion_notice(RunnerState& s, int notice) {
  if (!multiplex_usable(s)) return;
  const auto present = call(s, 0x01, resident::kNoticeSignature);
  if (present.ax != 0 || present.bx != 0) return;
  call(s, static_cast<std::uint8_t>(notice), resident::kNoticeSignature);
}

std::optional<machine::FarPtr> companion_handler(RunnerState& s, std::uint8_t n) {
  if (!multiplex_usable(s)) return std::nullopt;
  const auto present = call(s, 0x00, resident::kServiceSignature);
  if (present.ax != 0 || present.bx != 0) return std::nullopt;
  // Written before the table request, so that the block at ES:DI holds the present settings.
  write_identification_block(s);
  const auto table = call(s, 0x02, resident::kServiceSignature);
  if (table.ax != 0 || table.bx != 0 || table.dx != 0) return std::nullopt;
  // Table entries are four-byte far pointers starting at ES:CX, so n = 21h is read at CX + 84h.
  const auto handler =
      s.m.memory().far_ptr(machine::linear(table.es, static_cast<std::uint16_t>(table.cx + n * 4)));
  if (handler.is_null()) return std::nullopt;
  return handler;
}

}  // namespace tarsel::runner
