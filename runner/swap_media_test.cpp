// Which medium takes the given-up memory: the sizes asked of the XMS driver
// and the expanded memory manager, each refusal that sends the call on to
// the next medium, and a resident child's hook on INT 67h, which the
// after-child step must take out before expanded memory is read back.
#include "platform/machine/machine.h"
#include "runner/resident_part.h"
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

using machine::linear;

class SwapMediaTest : public RunnerFixture {
 protected:
  // T of the last call, as the plan in the resident part holds it.
  std::uint32_t planned_total() const {
    const auto at = linear(ctx->machine->layout().resident_home, resident::kPlanTotal);
    return ctx->machine->memory().word(at) | (std::uint32_t{ctx->machine->memory().word(at + 2)} << 16);
  }
};

TEST_F(SwapMediaTest, ExtendedMemoryIsAskedForTOver64Plus1KilobytesAndExpandedMemoryForTOver1024Plus1Pages) {
  for (const int kilobytes : {0, 64, 256}) {
    config.xms_kb = 1024;
    config.ems_kb = 0;
    config.layout.program_paragraphs = 0x8000;
    boot();
    EXPECT_EQ(call("", kilobytes, "x"), 0);
    const auto t = planned_total();
    ASSERT_GT(t, 0u);
    EXPECT_EQ(m().xms()->last_allocation_kb(), t / 64 + 1) << kilobytes;
    config.xms_kb = 0;
    config.ems_kb = 1024;
    boot();
    EXPECT_EQ(call("", kilobytes, "x"), 0);
    EXPECT_EQ(planned_total(), t);
    EXPECT_EQ(m().ems()->last_allocation_pages(), t / 1024 + 1) << kilobytes;
  }
}

TEST_F(SwapMediaTest, EachRefusedMediumPassesTheCallOnToTheNext) {
  struct Case {
    const char* name;
    std::uint32_t xms_kb, ems_kb;
    std::uint16_t xms_version;
    std::uint8_t ems_version, ems_status;
    bool remove_manager_name;
    std::size_t xms, ems, files;
    std::uint8_t failing_function = 0;
  } const kCases[] = {
      {"XMS 2.00 is enough", 1024, 1024, 0x0200, 0x40, 0, false, 1, 0, 0},
      {"XMS 1.99 is refused", 1024, 1024, 0x0199, 0x40, 0, false, 0, 1, 0},
      {"XMS too small", 64, 1024, 0x0300, 0x40, 0, false, 0, 1, 0},
      {"EMS 3.2 is enough", 0, 1024, 0x0300, 0x32, 0, false, 0, 1, 0},
      {"EMS 3.1 is refused", 0, 1024, 0x0300, 0x31, 0, false, 0, 0, 1},
      {"EMS status not 0", 0, 1024, 0x0300, 0x40, 0x80, false, 0, 0, 1},
      {"EMS too small", 0, 64, 0x0300, 0x40, 0, false, 0, 0, 1},
      {"no expanded memory manager's name", 0, 1024, 0x0300, 0x40, 0, true, 0, 0, 1},
      {"XMS 1.0 and EMS 3.1", 1024, 1024, 0x0100, 0x31, 0, false, 0, 0, 1},
      {"page map not saved", 0, 1024, 0x0300, 0x40, 0, false, 0, 0, 1, 0x4E},
      {"no page frame", 0, 1024, 0x0300, 0x40, 0, false, 0, 0, 1, 0x41},
  };
  for (const auto& c : kCases) {
    config.xms_kb = c.xms_kb;
    config.ems_kb = c.ems_kb;
    config.xms_version = c.xms_version;
    config.ems_version = c.ems_version;
    config.ems_status = c.ems_status;
    boot();
    if (c.remove_manager_name) m().memory().write_text(linear(m().vector(0x67).seg, 0x0A), "EMMXXXX1");
    m().faults().ems_failing_function = c.failing_function;
    std::size_t xms = 9, ems = 9, files = 9;
    m().faults().during_child = [&](machine::Machine& mm) {
      xms = mm.xms() ? mm.xms()->handles_in_use() : 0;
      ems = mm.ems() ? mm.ems()->handles_in_use() : 0;
      files = swap_files().size();
    };
    EXPECT_EQ(call("", 0, "x"), 0) << c.name;
    EXPECT_EQ(xms, c.xms) << c.name;
    EXPECT_EQ(ems, c.ems) << c.name;
    EXPECT_EQ(files, c.files) << c.name;
    EXPECT_EQ(swap_files(), std::vector<std::string>{}) << c.name;
  }
}

// The child hooks INT 67h with a far jump in memory it was given and stays
// resident. Reading expanded memory back overwrites that memory, so the
// vector must be set back to its saved value before.
TEST_F(SwapMediaTest, ResidentChildsHookOnInt67hIsTakenOutBeforeExpandedMemoryIsReadBack) {
  config.ems_kb = 1024;
  boot();
  const auto manager = m().vector(0x67);
  const auto image = [&] {
    std::vector<std::uint8_t> out(linear(m().layout().free_mcb));
    m().memory().read(0, out);
    return out;
  }();
  m().faults().during_child = [](machine::Machine& mm) {
    const auto child = mm.current_psp();
    const auto stub = static_cast<std::uint16_t>(child + 0x20);
    mm.memory().set_byte(linear(stub), 0xEA);
    mm.memory().set_far_ptr(linear(stub) + 1, mm.vector(0x67));
    machine::Regs hook;
    hook.ax = 0x2567;
    hook.ds = stub;
    hook.dx = 0;
    mm.interrupt(0x21, hook);
    machine::Regs stay;
    stay.ax = 0x3100;
    stay.dx = 0x30;
    mm.interrupt(0x21, stay);
    const auto kept = machine::read_mcb(mm.memory(), static_cast<std::uint16_t>(child - 1));
    EXPECT_EQ(kept.owner, child) << "a resident program keeps its memory";
    EXPECT_EQ(kept.size, 0x30);
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  ASSERT_TRUE(m().last_child_end());
  EXPECT_TRUE(m().last_child_end()->resident);
  EXPECT_EQ(m().vector(0x67), manager);
  EXPECT_TRUE(m().wild_interrupts().empty());
  EXPECT_EQ(m().ems()->handles_in_use(), 0u);
  std::vector<std::uint8_t> now(image.size());
  m().memory().read(0, now);
  const auto home = linear(m().layout().resident_home);
  for (std::uint32_t a = 0; a < now.size(); ++a) {
    if (a >= home && a < home + resident::kParagraphs * 16u) continue;
    ASSERT_EQ(now[a], image[a]) << "at " << a;
  }
}

}  // namespace
}  // namespace tarsel::runner
