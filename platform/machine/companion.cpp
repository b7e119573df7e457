/*
 * Plays a resident program inside the model's memory: the constructor lays out a pointer table and
 * handler stubs in one segment and puts a native entry in front of the INT 2Fh chain. serve()
 * fills table slots, and answer() hands the table's address to a caller that asks for it. Calls
 * without AH CBh and BX FFFFh go to the handler that was there before.
 */
#include "platform/machine/companion.h"

namespace tarsel::machine {

namespace {
constexpr std::uint16_t kTable = 0x0010;
constexpr std::uint16_t kHandlers = 0x0420;
}  // namespace

Companion::Companion(Machine& machine) : machine_(machine) {
  auto& mem = machine_.memory();
  mem.fill(linear(kSegment), 0x600, 0);
  for (int n = 0; n < 256; ++n)
    mem.set_byte(linear(kSegment, static_cast<std::uint16_t>(kHandlers + n)), 0xCF);
  // Must be read before the vector is replaced, or passed-on calls would come straight back to
  // answer().
  previous_ = machine_.vector(0x2F);
  const FarPtr entry{0, kSegment};
  // The handler captures this, so the companion must outlive any INT 2Fh call.
  machine_.set_native(entry, [this](Regs& r) { answer(r); });
  machine_.set_vector(0x2F, entry);
}

void Companion::serve(std::uint8_t n) {
  // Vector 21h, for example, has its slot at 0010h + 84h = 0094h and its IRET at 0420h + 21h =
  // 0441h.
  machine_.memory().set_far_ptr(linear(kSegment, static_cast<std::uint16_t>(kTable + n * 4)),
                                FarPtr{static_cast<std::uint16_t>(kHandlers + n), kSegment});
}

FarPtr Companion::handler_for(std::uint8_t n) const {
  return machine_.memory().far_ptr(linear(kSegment, static_cast<std::uint16_t>(kTable + n * 4)));
}

bool Companion::signature_at(std::uint32_t at, const char* text, std::size_t length) const {
  for (std::size_t i = 0; i < length; ++i)
    if (machine_.memory().byte(at + static_cast<std::uint32_t>(i)) != static_cast<std::uint8_t>(text[i]))
      return false;
  return true;
}

void Companion::answer(Regs& r) {
  if (r.ah() != 0xCB || r.bx != 0xFFFF) return machine_.run_handler(previous_, 0x2F, r);
  const auto sig = linear(r.ds, r.dx);
  const auto present = [&] {
    if (clears_ax_) r.ax = 0;
    if (clears_bx_) r.bx = 0;
  };
  if (signature_at(sig, "Quenaro", 7)) {
    if (r.al() == 0x02 || r.al() == 0x03) notices_.push_back(r.al());
    if (r.al() == 0x01) present();
    if (r.al() == 0x02 || r.al() == 0x03) r.ax = r.bx = 0;
    return;
  }
  if (signature_at(sig, "TSRINT()", 8)) {
    if (r.al() == 0x00) {
      present();
    } else if (r.al() == 0x02) {
      ++table_requests_;
      identification_.resize(16);
      // The caller's ES:DI must be read before ES is overwritten with the table's segment.
      machine_.memory().read(linear(r.es, r.di), identification_);
      r.ax = r.bx = r.dx = 0;
      r.es = kSegment;
      r.cx = kTable;
    }
    return;
  }
}

}  // namespace tarsel::machine
