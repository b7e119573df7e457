/*
 * Lends INT 21h and INT 09h to two native handlers while the child runs and turns what they noted
 * into the inner exit code. Installing keeps the former vectors in the resident part, the handlers
 * pass on through them, and removing puts them back. Because that state lies in the resident part,
 * the runner installs after move_resident_down() and removes before copy_back().
 */
#include "runner/child_hooks.h"

namespace tarsel::runner {

namespace {

// An interrupt handler finds its state through its code segment: it takes
// that as data segment for its run and gives the interrupted one back.
class OwnDataSegment {
 public:
  explicit OwnDataSegment(RunnerState& s) : cpu_(s.m.cpu()), saved_(cpu_.ds) { cpu_.ds = s.seg; }
  ~OwnDataSegment() { cpu_.ds = saved_; }
  OwnDataSegment(const OwnDataSegment&) = delete;
  OwnDataSegment& operator=(const OwnDataSegment&) = delete;

 private:
  // Stands before saved_, because members are initialised in declaration order and saved_ is read
  // through it.
  machine::Cpu& cpu_;
  std::uint16_t saved_;
};

// The toggle says that a code is pending, so the first end leaves kTermPrevious alone. Ends with 5
// and then 0 leave previous 5, pending 0 and a count of 2.
void track_termination(RunnerState& s, machine::Regs& r) {
  machine::FarPtr previous;
  {
    OwnDataSegment own(s);
    if (r.ah() == 0x4C || r.ah() == 0x31) {
      const auto count = s.word(resident::kTermCount);
      if (s.byte(resident::kTermToggle)) s.set_byte(resident::kTermPrevious, s.byte(resident::kTermPending));
      s.set_byte(resident::kTermPending, r.al());
      s.set_byte(resident::kTermToggle, 1);
      s.set_word(resident::kTermCount, static_cast<std::uint16_t>(count + 1));
    }
    previous = s.far(resident::kSavedInt21);
  }
  s.m.run_handler(previous, 0x21, r);
}

void abort_key(RunnerState& s, machine::Regs& r) {
  constexpr std::uint8_t kCtrl = 0x04, kAlt = 0x08, kIns = 0x52;
  machine::FarPtr previous;
  bool end_process = false;
  {
    OwnDataSegment own(s);
    const auto shift = s.m.shift_flags();
    if ((shift & (kCtrl | kAlt)) == (kCtrl | kAlt) && (s.m.in(0x60) & 0x7F) == kIns) {
      const auto port_b = s.m.in(0x61);
      // Pulsing bit 7 of port 61h acknowledges the key and 20h to port 20h ends the interrupt,
      // since the former handler is not run for this key; with DOS busy the key is swallowed.
      s.m.out(0x61, static_cast<std::uint8_t>(port_b | 0x80));
      s.m.out(0x61, port_b);
      s.m.out(0x20, 0x20);
      end_process = s.m.memory().byte(s.far(resident::kInDos).linear()) == 0;
      if (!end_process) return;
    } else {
      previous = s.far(resident::kSavedInt09);
    }
  }
  if (end_process) {
    machine::Regs end;
    end.ax = 0x4C00;
    s.m.interrupt(0x21, end);
    return;
  }
  s.m.run_handler(previous, 0x09, r);
}

}  // namespace

void install_child_hooks(RunnerState& s) {
  s.set_word(resident::kTermCount, 0);
  s.set_byte(resident::kTermToggle, 0);
  s.set_far(resident::kSavedInt21, s.vector_through_dos(0x21));
  s.set_far(resident::kSavedInt09, s.vector_through_dos(0x09));
  const auto tracker = s.resident_ptr(resident::kTrackerHook);
  const auto abort = s.resident_ptr(resident::kAbortHook);
  s.m.set_native(tracker, [&s](machine::Regs& r) { track_termination(s, r); });
  s.m.set_native(abort, [&s](machine::Regs& r) { abort_key(s, r); });
  s.set_vector_through_dos(0x21, tracker);
  s.set_vector_through_dos(0x09, abort);
}

void remove_child_hooks(RunnerState& s) {
  // The vectors go back before the native handlers are cleared, so neither is left pointing at a
  // cleared entry.
  s.set_vector_through_dos(0x09, s.far(resident::kSavedInt09));
  s.set_vector_through_dos(0x21, s.far(resident::kSavedInt21));
  s.m.clear_native(s.resident_ptr(resident::kTrackerHook));
  s.m.clear_native(s.resident_ptr(resident::kAbortHook));
}

void settle_inner_exit_code(RunnerState& s) {
  if (s.word(resident::kTermCount) >= 2)
    s.set_word(resident::kLastInnerExit, s.byte(resident::kTermPrevious));
}

std::uint16_t last_inner_exit_code(const machine::Machine& m) {
  return m.memory().word(machine::linear(m.layout().resident_home, resident::kLastInnerExit));
}

}  // namespace tarsel::runner
