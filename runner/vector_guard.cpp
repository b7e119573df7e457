/*
 * Redirects interrupt vectors that must not be followed while memory is given up, and undoes it
 * later. save_vectors records the vectors and resets their flags; make_vectors_safe then needs the
 * finished swap plan to pick which to redirect, and marks them. The later steps work from those
 * marks and the saved values: one after the resident part moves, one after the child ends, and the
 * final restore. fatal_vector_step uses the same marks to settle what is left when the call cannot
 * be finished normally.
 */
#include "runner/vector_guard.h"

#include "runner/companion_client.h"
#include "runner/default_attributes.h"
#include "runner/dos_text.h"
#include "runner/swap_plan.h"

namespace tarsel::runner {

namespace {

// The marks set during a call, as opposed to the default attributes that save_vectors loads.
constexpr std::uint16_t kMarks = attr::kCompanionServed | attr::kRedirected;

machine::FarPtr terminate_address(const RunnerState& s) {
  return s.m.memory().far_ptr(machine::linear(s.psp(), machine::psp::kTerminateAddress));
}

// The runner's own target for a redirected vector at its current place.
machine::FarPtr own_target(const RunnerState& s, std::uint8_t n) {
  if (n == 0x22) return terminate_address(s);
  if (n == 0x24) return s.resident_ptr(resident::kCriticalHandler);
  return s.resident_ptr(resident::kNullHandler);
}

// Interrupts 0Bh and 0Ch are IRQ 3 and IRQ 4, bits 3 and 4 of the mask at port 21h.
void mask_serial_irq(RunnerState& s, std::uint8_t n) {
  // Interrupts are off in the model while the mask is changed.
  const auto mask = s.m.in(0x21);
  // Saved just once, or the second line would record a mask the first had already changed: from
  // A0h, masking both gives A8h and then B8h, and A0h is still what goes back.
  if (!s.byte(resident::kPicMaskSaved)) {
    s.set_byte(resident::kPicMask, mask);
    s.set_byte(resident::kPicMaskSaved, 1);
  }
  s.m.out(0x21, static_cast<std::uint8_t>(mask | (n == 0x0B ? 0x08 : 0x10)));
}

// 0, or the refusal code.
int redirect(RunnerState& s, std::uint8_t n) {
  auto flags = s.vector_flags(n);
  s.set_vectors_changed(true);
  // The serial lines are silenced at the interrupt controller, so here their vectors stay as they
  // are.
  if (n == 0x0B || n == 0x0C) {
    mask_serial_irq(s, n);
    s.set_vector_flags(n, flags | attr::kRedirected);
    return 0;
  }
  machine::FarPtr target;
  if (n == 0x22 || n == 0x24) {
    target = own_target(s, n);
  } else if (auto served = s.settings().companion_handlers ? companion_handler(s, n) : std::nullopt) {
    target = *served;
    flags |= attr::kCompanionServed;
  } else if (flags & attr::kNeedsRealHandler) {
    // The low byte is 13 and the rest is the vector: 10h gives 13 + 256 x 16 = 4109.
    return 13 + 256 * n;
  } else {
    target = own_target(s, n);
  }
  s.set_far(resident::kTarget, target);
  s.set_vector_through_dos(n, target);
  s.set_vector_flags(n, flags | attr::kRedirected);
  return 0;
}

}  // namespace

// Must run while no redirection is in force, or the runner's own targets would be saved as the
// originals.
void save_vectors(RunnerState& s) {
  s.set_vectors_changed(false);
  s.set_byte(resident::kPicMaskSaved, 0);
  const auto defaults = default_vector_attributes();
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    machine::Regs r;
    r.ax = static_cast<std::uint16_t>(0x3500 | n);
    r = s.dos(r);
    s.set_saved_vector(n, {r.bx, r.es});
    s.set_vector_flags(n, defaults[n]);
  }
}

// Old marks are cleared first so that they cannot outlive an earlier plan. A refusal stops at
// once, leaving the vectors already redirected marked, and restore_vectors can put those back.
int make_vectors_safe(RunnerState& s) {
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    s.set_vector_flags(n, s.vector_flags(n) & static_cast<std::uint16_t>(~kMarks));
  }
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    const auto flags = s.vector_flags(n);
    bool needed = false;
    if (flags & attr::kAlwaysRedirect) {
      needed = true;
    } else if (flags & attr::kRedirectIfGivenUp) {
      // The segment alone can mislead, since the offset may reach into another block: 1234:0105 is
      // address 12445h, which lies in paragraph 1244h.
      const auto v = s.saved_vector(n);
      const auto paragraph =
          static_cast<std::uint16_t>((static_cast<std::uint32_t>(v.seg) * 16 + v.off) / 16);
      needed = is_given_up(s, paragraph);
    }
    if (!needed) continue;
    if (const int code = redirect(s, n)) return code;
  }
  return 0;
}

void repoint_after_move(RunnerState& s) {
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    const auto flags = s.vector_flags(n);
    // Companion handlers and the terminate address do not depend on where the resident part is, so
    // they stay valid after a move.
    if (!(flags & attr::kRedirected) || (flags & attr::kCompanionServed) || n == 0x22) continue;
    s.set_vector_through_dos(n, own_target(s, n));
  }
}

// Undoes the child's changes to redirected vectors and to those flagged for restoring. This has to
// come before expanded memory is read back, since a resident child's hook on INT 67h may lie in
// memory that the reading overwrites.
void vectors_after_child(RunnerState& s) {
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    const auto flags = s.vector_flags(n);
    if (flags & attr::kCompanionServed) {
      if (auto served = companion_handler(s, n)) s.set_vector_through_dos(n, *served);
    } else if (flags & attr::kRedirected) {
      s.set_vector_through_dos(n, own_target(s, n));
    } else if (flags & attr::kRestoreAfterChild) {
      s.set_vector_through_dos(n, s.saved_vector(n));
    }
  }
}

// Vectors with neither a mark nor the restore flag keep whatever the child set. The marks
// themselves stay until the next save_vectors or make_vectors_safe.
void restore_vectors(RunnerState& s) {
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    const auto flags = s.vector_flags(n);
    if (flags & kMarks) {
      if ((n == 0x0B || n == 0x0C) && s.byte(resident::kPicMaskSaved))
        s.m.out(0x21, s.byte(resident::kPicMask));
      s.set_vector_through_dos(n, s.saved_vector(n));
    } else if (flags & attr::kRestoreAfterChild) {
      s.set_vector_through_dos(n, s.saved_vector(n));
    }
  }
  s.set_vectors_changed(false);
}

FatalVectorOutcome fatal_vector_step(RunnerState& s) {
  int first = -1;
  for (int n = 0; n < 256 && first < 0; ++n) {
    // The serial, terminate and critical-error vectors do not count as a reason to stop and ask.
    if (n == 0x0B || n == 0x0C || n == 0x22 || n == 0x24) continue;
    if (s.vector_flags(static_cast<std::uint8_t>(n)) & kMarks) first = n;
  }
  if (first < 0) return FatalVectorOutcome::kNothingLeft;
  // The first marked vector decides the outcome for all: if the companion serves it, every
  // redirected vector the companion offers a handler for is aimed there again, and the user is not
  // asked.
  if (s.vector_flags(static_cast<std::uint8_t>(first)) & attr::kCompanionServed) {
    for (int i = 0; i < 256; ++i) {
      const auto n = static_cast<std::uint8_t>(i);
      if (!(s.vector_flags(n) & attr::kRedirected)) continue;
      if (auto served = companion_handler(s, n)) s.set_vector_through_dos(n, *served);
    }
    return FatalVectorOutcome::kCompanionServes;
  }
  write_dos_text(s, "\r\nDo you want to R)eboot, or F)lush the application (risking lockup)? ");
  for (;;) {
    // The answer is read as a scan code, 13h for R and 21h for F, so upper and lower case work
    // alike; other keys are ignored.
    machine::Regs key;
    key.set_ah(0x00);
    s.m.interrupt(0x16, key);
    // A keyboard that has closed cannot answer: the vectors are put back.
    if (s.m.keyboard_closed() || key.ah() == 0x21) {
      restore_vectors(s);
      return FatalVectorOutcome::kFlushed;
    }
    if (key.ah() == 0x13) return FatalVectorOutcome::kReboot;
  }
}

}  // namespace tarsel::runner
