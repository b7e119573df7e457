#include "runner/child_hooks.h"

namespace tarsel::runner {

namespace {

void track_termination(RunnerState& s, machine::Regs& r) {
  if (r.ah() == 0x4C || r.ah() == 0x31) {
    auto& mem = s.m.memory();
    const auto count = mem.word(s.resident(resident::kTermCount));
    if (mem.byte(s.resident(resident::kTermToggle)))
      mem.set_byte(s.resident(resident::kTermPrevious), mem.byte(s.resident(resident::kTermPending)));
    mem.set_byte(s.resident(resident::kTermPending), r.al());
    mem.set_byte(s.resident(resident::kTermToggle), 1);
    mem.set_word(s.resident(resident::kTermCount), static_cast<std::uint16_t>(count + 1));
  }
  s.m.run_handler(s.child.saved_int21, 0x21, r);
}

void abort_key(RunnerState& s, machine::Regs& r) {
  constexpr std::uint8_t kCtrl = 0x04, kAlt = 0x08, kIns = 0x52;
  const auto shift = s.m.shift_flags();
  if ((shift & (kCtrl | kAlt)) == (kCtrl | kAlt) && (s.m.in(0x60) & 0x7F) == kIns) {
    const auto port_b = s.m.in(0x61);
    s.m.out(0x61, static_cast<std::uint8_t>(port_b | 0x80));
    s.m.out(0x61, port_b);
    s.m.out(0x20, 0x20);
    if (s.m.memory().byte(s.caller.in_dos.linear()) == 0) {
      machine::Regs end;
      end.ax = 0x4C00;
      s.m.interrupt(0x21, end);
    }
    return;
  }
  s.m.run_handler(s.child.saved_int09, 0x09, r);
}

machine::FarPtr get_vector(RunnerState& s, std::uint8_t n) {
  machine::Regs r;
  r.ax = static_cast<std::uint16_t>(0x3500 | n);
  r = s.dos(r);
  return {r.bx, r.es};
}

void set_vector(RunnerState& s, std::uint8_t n, machine::FarPtr p) {
  machine::Regs r;
  r.ax = static_cast<std::uint16_t>(0x2500 | n);
  r.ds = p.seg;
  r.dx = p.off;
  s.dos(r);
}

}  // namespace

void install_child_hooks(RunnerState& s) {
  auto& mem = s.m.memory();
  mem.set_word(s.resident(resident::kTermCount), 0);
  mem.set_byte(s.resident(resident::kTermToggle), 0);
  s.child.saved_int21 = get_vector(s, 0x21);
  s.child.saved_int09 = get_vector(s, 0x09);
  const auto tracker = s.resident_ptr(resident::kTrackerHook);
  const auto abort = s.resident_ptr(resident::kAbortHook);
  s.m.set_native(tracker, [&s](machine::Regs& r) { track_termination(s, r); });
  s.m.set_native(abort, [&s](machine::Regs& r) { abort_key(s, r); });
  set_vector(s, 0x21, tracker);
  set_vector(s, 0x09, abort);
}

void remove_child_hooks(RunnerState& s) {
  set_vector(s, 0x09, s.child.saved_int09);
  set_vector(s, 0x21, s.child.saved_int21);
  s.m.clear_native(s.resident_ptr(resident::kTrackerHook));
  s.m.clear_native(s.resident_ptr(resident::kAbortHook));
}

void settle_inner_exit_code(RunnerState& s) {
  auto& mem = s.m.memory();
  if (mem.word(s.resident(resident::kTermCount)) >= 2)
    mem.set_word(s.resident(resident::kLastInnerExit), mem.byte(s.resident(resident::kTermPrevious)));
}

std::uint16_t last_inner_exit_code(const machine::Machine& m) {
  return m.memory().word(machine::linear(m.layout().resident_home, resident::kLastInnerExit));
}

}  // namespace tarsel::runner
