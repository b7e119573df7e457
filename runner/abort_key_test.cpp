// Ctrl+Alt+Ins while a child runs: the runner's keyboard hook acknowledges
// the key to the keyboard controller, ends the interrupt and ends the
// running process through DOS when DOS is not busy. On the host the
// terminal's interrupt key ends the real child and the model then delivers
// that key.
#include <filesystem>

#include "runner/child_hooks.h"
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kCtrlAlt = 0x0C;
constexpr std::uint8_t kIns = 0x52;

using AbortKeyTest = RunnerFixture;

TEST_F(AbortKeyTest, CtrlAltInsEndsTheChildOnlyWhenDosIsNotBusy) {
  struct Case {
    std::uint8_t in_dos;
    bool ended_by_key;
  } const kCases[] = {{0, true}, {1, false}};
  for (const auto& c : kCases) {
    boot();
    int acks = -1, eois = -1, bios_keys = -1;
    m().faults().during_child = [&](machine::Machine& mm) {
      const int acks_before = mm.keyboard_acknowledgements();
      const int eois_before = mm.end_of_interrupts();
      const int keys_before = mm.keys_to_bios();
      mm.set_in_dos(c.in_dos);
      mm.press_key(kIns, kCtrlAlt);
      mm.set_in_dos(0);
      acks = mm.keyboard_acknowledgements() - acks_before;
      eois = mm.end_of_interrupts() - eois_before;
      bios_keys = mm.keys_to_bios() - keys_before;
    };
    EXPECT_EQ(call("", 0, "x"), 0);
    EXPECT_EQ(acks, 1) << int{c.in_dos};
    EXPECT_EQ(eois, 1) << int{c.in_dos};
    EXPECT_EQ(bios_keys, 0) << "the key never reaches the BIOS";
    ASSERT_TRUE(m().last_child_end());
    EXPECT_EQ(m().last_child_end()->by_abort_key, c.ended_by_key) << int{c.in_dos};
    EXPECT_EQ(m().last_child_end()->exit_code, 0);
  }
}

TEST_F(AbortKeyTest, OtherKeysGoOnToTheBios) {
  struct Case {
    std::uint8_t scan, shift;
  } const kCases[] = {{kIns, 0x04}, {kIns, 0x08}, {0x53, kCtrlAlt}, {kIns | 0x80, 0x00}};
  for (const auto& c : kCases) {
    boot();
    int acks = -1, bios_keys = -1;
    m().faults().during_child = [&](machine::Machine& mm) {
      const int acks_before = mm.keyboard_acknowledgements();
      const int keys_before = mm.keys_to_bios();
      mm.press_key(c.scan, c.shift);
      acks = mm.keyboard_acknowledgements() - acks_before;
      bios_keys = mm.keys_to_bios() - keys_before;
    };
    EXPECT_EQ(call("", 0, "x"), 0);
    EXPECT_EQ(acks, 0) << int{c.scan};
    EXPECT_EQ(bios_keys, (c.scan & 0x80) ? 0 : 1) << int{c.scan};
    EXPECT_FALSE(m().last_child_end()->by_abort_key);
  }
}

// Ins released (scan code with bit 7) counts as the abort key too.
TEST_F(AbortKeyTest, ReleasedInsWithCtrlAltAlsoEndsTheChild) {
  boot();
  m().faults().during_child = [](machine::Machine& mm) { mm.press_key(kIns | 0x80, kCtrlAlt); };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_TRUE(m().last_child_end()->by_abort_key);
}

TEST_F(AbortKeyTest, TerminalInterruptKeyEndsTheHostChildAndTheModelsChildThroughTheHook) {
  dir.write("INTR", "#!/bin/sh\nkill -INT $$\nsleep 1\nexit 7\n");
  fs::permissions(dir / "INTR", fs::perms::owner_all);
  config.layout.environment.back() = "COMSPEC=C:\\INTR";
  boot();
  const int acks = m().keyboard_acknowledgements();
  EXPECT_EQ(call("", 0, "x"), 0);
  ASSERT_TRUE(m().last_child_end());
  EXPECT_TRUE(m().last_child_end()->host_interrupted);
  EXPECT_TRUE(m().last_child_end()->by_abort_key);
  EXPECT_EQ(m().last_child_end()->exit_code, 0);
  EXPECT_EQ(m().keyboard_acknowledgements(), acks + 1);
  EXPECT_EQ(last_inner_exit_code(*ctx), 0xFFFF);
  EXPECT_EQ(m().current_psp(), m().layout().psp);
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

// The child itself ends through 4Ch while it runs: DOS frees its blocks and
// makes the application the current process again.
TEST_F(AbortKeyTest, TerminateCallWhileTheChildRunsEndsIt) {
  boot();
  std::uint16_t child_psp = 0;
  m().faults().during_child = [&](machine::Machine& mm) {
    child_psp = mm.current_psp();
    machine::Regs r;
    r.ax = 0x4C2A;
    mm.interrupt(0x21, r);
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_NE(child_psp, m().layout().psp);
  ASSERT_TRUE(m().last_child_end());
  EXPECT_EQ(m().last_child_end()->exit_code, 0x2A);
  EXPECT_FALSE(m().last_child_end()->resident);
  EXPECT_EQ(m().current_psp(), m().layout().psp);
  EXPECT_EQ(m().keys_to_bios(), 0) << "nothing of the child runs after its end";
}

}  // namespace
}  // namespace tarsel::runner
