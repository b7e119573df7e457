// What the caller gets back from a call: its stack, data segment and DTA
// (kept in the runner's state while the runner works on its own stack), and
// under DOS 3.0 and later its PSP's stack field and handle table, which
// EXEC and the child change; the critical-error answer follows the DOS
// version each call reads.
#include "runner/resident_part.h"
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

using machine::FarPtr;
using machine::linear;

constexpr machine::Cpu kCaller{0x1234, 0x5678, 0x2345};  // SS, SP, DS
constexpr FarPtr kCallerDta{0x0040, 0x2345};

class CallerContextTest : public RunnerFixture {
 protected:
  void set_dta(FarPtr p) {
    machine::Regs r;
    r.set_ah(0x1A);
    r.ds = p.seg;
    r.dx = p.off;
    m().interrupt(0x21, r);
  }
  std::uint32_t psp_stack_field() const {
    const auto at = linear(ctx->machine->layout().psp, machine::psp::kStackSave);
    return ctx->machine->memory().word(at) | (std::uint32_t{ctx->machine->memory().word(at + 2)} << 16);
  }
  // The runner's place while the child runs: where Ctrl-C points.
  static std::uint16_t runner_segment(machine::Machine& mm) { return mm.vector(0x23).seg; }
};

TEST_F(CallerContextTest, CallersStackDataSegmentAndDtaComeBackAndTheChildStartsFromTheRunnersStack) {
  struct Case {
    std::uint8_t dos;
    int kilobytes;
  } const kCases[] = {{5, 0}, {5, 256}, {2, 0}, {3, 256}};
  for (const auto& c : kCases) {
    config.dos_major = c.dos;
    boot();
    m().cpu() = kCaller;
    set_dta(kCallerDta);
    FarPtr kept_stack, exec_stack;
    std::uint16_t kept_ds = 0, runner = 0;
    m().faults().during_child = [&](machine::Machine& mm) {
      runner = runner_segment(mm);
      kept_stack = mm.memory().far_ptr(linear(runner, resident::kCallerStack));
      kept_ds = mm.memory().word(linear(runner, resident::kCallerDs));
      exec_stack = mm.memory().far_ptr(linear(mm.layout().psp, machine::psp::kStackSave));
    };
    EXPECT_EQ(call("", c.kilobytes, "x"), 0) << int{c.dos} << " " << c.kilobytes;
    EXPECT_EQ(kept_stack, (FarPtr{kCaller.sp, kCaller.ss}));
    EXPECT_EQ(kept_ds, kCaller.ds);
    // The child was started from the runner's own stack at its current
    // place, below the top by what the runner had pushed.
    EXPECT_EQ(exec_stack.seg, runner);
    EXPECT_GE(exec_stack.off, resident::kStack);
    EXPECT_LT(exec_stack.off, resident::kStackTop);
    EXPECT_EQ(m().cpu().ss, kCaller.ss);
    EXPECT_EQ(m().cpu().sp, kCaller.sp);
    EXPECT_EQ(m().cpu().ds, kCaller.ds);
    EXPECT_EQ(m().dta(), kCallerDta);
  }
}

TEST_F(CallerContextTest, EarlyReturnAlsoGivesBackStackDataSegmentAndDta) {
  config.layout.environment.back() = "COMSPEC=E:\\NO-SUCH-PROCESSOR";
  boot();
  m().cpu() = kCaller;
  set_dta(kCallerDta);
  EXPECT_EQ(call("", 0, "x"), 6);
  EXPECT_EQ(m().cpu().ss, kCaller.ss);
  EXPECT_EQ(m().cpu().sp, kCaller.sp);
  EXPECT_EQ(m().cpu().ds, kCaller.ds);
  EXPECT_EQ(m().dta(), kCallerDta);
}

// A child that shrinks its block, takes its parent's PSP as current
// (function 50h), opens a file into its handle table, gives it a larger one
// (67h, in memory that is given up) and opens another file into that: under
// DOS 3.0 and later the runner
// puts back the PSP's stack field (which EXEC wrote), the table's size and
// pointer and its contents, so the swap file and the application's own
// file are read through the application's table again. DOS 2 (which has no
// function 67h) keeps none of it: the stack field stays as EXEC left it.
TEST_F(CallerContextTest, ParentsPspStackFieldAndHandleTableComeBackFromDos3On) {
  dir.write("KEEP.TXT", "kept");
  dir.write("OTHER.TXT", "other");
  struct Case {
    std::uint8_t dos;
    bool restored;
  } const kCases[] = {{5, true}, {3, true}, {2, false}};

  for (const auto& c : kCases) {
    config.dos_major = c.dos;
    boot();
    auto& mem = m().memory();
    const auto psp = m().layout().psp;
    machine::Regs open;
    open.ax = 0x3D00;
    open.ds = 0x9000;
    open.dx = 0;
    mem.write_text(linear(0x9000), std::string("C:\\KEEP.TXT") + '\0');
    m().interrupt(0x21, open);
    ASSERT_FALSE(open.carry);
    const auto stack_field = psp_stack_field();
    std::vector<std::uint8_t> table(20);
    mem.read(linear(psp, machine::psp::kHandleTable), table);
    bool child_changed_it = false;
    m().faults().during_child = [&](machine::Machine& mm) {
      child_changed_it = true;
      if (!c.restored) return;
      const auto child = mm.current_psp();
      auto dos = [&](machine::Regs r) {
        mm.interrupt(0x21, r);
        return r;
      };
      machine::Regs shrink;  // the child gives back what it does not need
      shrink.set_ah(0x4A);
      shrink.es = child;
      shrink.bx = 0x100;
      EXPECT_FALSE(dos(shrink).carry);
      machine::Regs set;
      set.set_ah(0x50);
      set.bx = psp;
      dos(set);
      mm.memory().write_text(linear(0x9000), std::string("C:\\OTHER.TXT") + '\0');
      machine::Regs into_own;  // takes handle 6 of the application's own table
      into_own.ax = 0x3D00;
      into_own.ds = 0x9000;
      EXPECT_EQ(dos(into_own).ax, 6);
      machine::Regs grow;
      grow.set_ah(0x67);
      grow.bx = 40;
      EXPECT_FALSE(dos(grow).carry);
      mm.memory().write_text(linear(0x9000), std::string("C:\\OTHER.TXT") + '\0');
      machine::Regs other;
      other.ax = 0x3D00;
      other.ds = 0x9000;
      EXPECT_FALSE(dos(other).carry);
      set.bx = child;
      dos(set);
      child_changed_it = mm.memory().word(linear(psp, machine::psp::kHandleCount)) == 40;
    };
    EXPECT_EQ(call("", 0, "x"), 0) << int{c.dos};
    EXPECT_TRUE(child_changed_it);
    std::vector<std::uint8_t> after(20);
    mem.read(linear(psp, machine::psp::kHandleTable), after);
    const bool same =
        psp_stack_field() == stack_field && mem.word(linear(psp, machine::psp::kHandleCount)) == 20 &&
        mem.far_ptr(linear(psp, machine::psp::kHandlePointer)) == FarPtr{machine::psp::kHandleTable, psp} &&
        after == table;
    EXPECT_EQ(same, c.restored) << int{c.dos};
    if (c.restored) {
      // The application's own file is still its handle 5.
      machine::Regs read;
      read.set_ah(0x3F);
      read.bx = open.ax;
      read.cx = 4;
      read.ds = 0x9000;
      read.dx = 0x100;
      m().interrupt(0x21, read);
      EXPECT_FALSE(read.carry);
      EXPECT_EQ(mem.asciiz(linear(0x9000, 0x100), 4), "kept");
    }
  }
}

TEST_F(CallerContextTest, CriticalErrorHandlerAnswersByTheDosVersionReadInTheCall) {
  boot();
  int answer = -1;
  m().faults().during_child = [&](machine::Machine& mm) {
    machine::Regs r;
    r.ax = 0x00FF;
    mm.interrupt(0x24, r);
    answer = r.al();
  };
  struct Case {
    std::uint8_t major;
    int al;
  } const kCases[] = {{5, 3}, {2, 0}, {3, 3}, {2, 0}};
  for (const auto& c : kCases) {
    m().set_dos_version(c.major, 0);
    EXPECT_EQ(call("", 0, "x"), 0);
    EXPECT_EQ(answer, c.al) << int{c.major};
  }
}

}  // namespace
}  // namespace tarsel::runner
