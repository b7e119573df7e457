// Steps of the call around the child itself: the handle-table limit with
// every medium given back, the child's FCBs, its cursor, the disk buffers
// flushed before it starts, the memory it finds, and the keyboard given
// back the moment it ends.
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

using machine::linear;

class CallStepsTest : public RunnerFixture {
 protected:
  // A handle table of `entries` for the application (DOS function 67h).
  void handle_table_of(std::uint16_t entries) {
    machine::Regs r;
    r.set_ah(0x67);
    r.bx = entries;
    ASSERT_FALSE(dos(r).carry);
  }
};

// 255 handle-table entries are kept around the child; 256 refuse the call
// with code 14 after the memory went out, and whatever medium took it is
// given back: no XMS or expanded-memory handle, no swap file.
TEST_F(CallStepsTest, HandleTableOfMoreThan255EntriesRefusesTheCallAndGivesBackTheMedium) {
  struct Medium {
    const char* name;
    std::uint32_t xms_kb, ems_kb;
  } const kMedia[] = {{"swap file", 0, 0}, {"XMS", 1024, 0}, {"expanded memory", 0, 1024}};
  for (const auto& medium : kMedia) {
    for (const std::uint16_t entries : {255, 256}) {
      config.xms_kb = medium.xms_kb;
      config.ems_kb = medium.ems_kb;
      boot();
      handle_table_of(entries);
      const Snapshot before(m());
      const int code = entries > 255 ? 14 : 0;
      EXPECT_EQ(call("", 0, "x"), code) << medium.name << " " << entries;
      EXPECT_EQ(m().children().size(), code ? 0u : 1u) << medium.name << " " << entries;
      if (m().xms()) {
        EXPECT_EQ(m().xms()->handles_in_use(), 0u) << medium.name << " " << entries;
      }
      if (m().ems()) {
        EXPECT_EQ(m().ems()->handles_in_use(), 0u) << medium.name << " " << entries;
      }
      EXPECT_EQ(swap_files(), std::vector<std::string>{}) << medium.name << " " << entries;
      EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{}) << medium.name << " " << entries;
    }
  }
}

// The child's two FCBs are those at PSP:5Ch and PSP:6Ch of the application.
TEST_F(CallStepsTest, ChildGetsTheApplicationsFcbs) {
  boot();
  const auto psp = linear(m().layout().psp);
  m().memory().write_text(psp + machine::psp::kFcb1, "\x03""FIRST   TXT");
  m().memory().write_text(psp + machine::psp::kFcb2, "\x04""SECOND  DAT");
  std::string fcb1, fcb2;
  m().faults().during_child = [&](machine::Machine& mm) {
    const auto child = linear(mm.current_psp());
    fcb1 = mm.memory().asciiz(child + machine::psp::kFcb1, 12);
    fcb2 = mm.memory().asciiz(child + machine::psp::kFcb2, 12);
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_EQ(fcb1, "\x03""FIRST   TXT");
  EXPECT_EQ(fcb2, "\x04""SECOND  DAT");
}

// The child's cursor: an underline of scan lines 6-7 in the colour text
// modes, 12-13 in the monochrome mode 7, and whatever it was in any other
// mode.
TEST_F(CallStepsTest, ChildsCursorShapeFollowsTheCallersVideoMode) {
  struct Case {
    std::uint8_t mode;
    std::uint16_t shape;
  } const kCases[] = {{0, 0x0607}, {3, 0x0607}, {7, 0x0C0D}, {0x13, 0x0F0F}};
  for (const auto& c : kCases) {
    boot();
    machine::Regs mode;
    mode.set_al(c.mode);
    m().interrupt(0x10, mode);
    machine::Regs shape;
    shape.set_ah(0x01);
    shape.cx = 0x0F0F;
    m().interrupt(0x10, shape);
    std::uint16_t during = 0;
    m().faults().during_child = [&](machine::Machine& mm) { during = mm.cursor_shape(); };
    EXPECT_EQ(call("", 0, "x"), 0) << int{c.mode};
    EXPECT_EQ(during, c.shape) << int{c.mode};
    EXPECT_EQ(m().video_mode(), c.mode);
  }
}

TEST_F(CallStepsTest, DiskBuffersAreFlushedBeforeTheChildStarts) {
  boot();
  int flushes_at_start = -1;
  m().faults().during_child = [&](machine::Machine& mm) { flushes_at_start = mm.disk_flushes(); };
  EXPECT_EQ(call("", 256, "x"), 0);
  EXPECT_EQ(flushes_at_start, 1);
}

// The call gives up 4 KB more than asked, for the child's environment and
// PSP: a child that asks for 256 KB with its PSP and image loads in a
// memory that the application fills; one that asks for 4 KB more does not
// (DOS error 8, code 19).
TEST_F(CallStepsTest, ChildAskingForTheKilobytesOfTheCallFindsThemFree) {
  dir.write("SMALL", "#!/bin/sh\nexit 0\n");  // two paragraphs of image
  std::filesystem::permissions(dir / "SMALL", std::filesystem::perms::owner_all);
  config.layout.environment.back() = "COMSPEC=C:\\SMALL";
  struct Case {
    std::uint16_t asks;
    int code;
  } const kCases[] = {{256 * 64 - 0x10 - 2, 0}, {260 * 64 - 0x10 - 2, 19}};
  for (const auto& c : kCases) {
    config.child_paragraphs = c.asks;
    config.layout.program_paragraphs = 0x9000;  // little free memory after it
    boot();
    EXPECT_EQ(call("", 256, "x"), c.code) << c.asks;
    EXPECT_EQ(m().children().size(), c.code ? 0u : 1u);
  }
}

// A key pressed at any moment after the child has ended reaches the BIOS:
// the keyboard vector is the one kept before the child as soon as the hooks
// come out, not only once every vector is put back.
TEST_F(CallStepsTest, KeysPressedAfterTheChildReachTheBios) {
  boot();
  int pressed = 0;
  m().faults().after_each_dos_call = [&](machine::Machine& mm) {
    if (!mm.last_child_end() || mm.child_running()) return;
    ++pressed;
    mm.press_key(0x1E, 0);
  };
  const int to_bios = m().keys_to_bios();
  EXPECT_EQ(call("", 0, "x"), 0);
  m().faults().after_each_dos_call = nullptr;
  ASSERT_GT(pressed, 0);
  // Every one of them, and the key the model presses while the child runs.
  EXPECT_EQ(m().keys_to_bios() - to_bios, pressed + 1);
  EXPECT_TRUE(m().wild_interrupts().empty());
}

}  // namespace
}  // namespace tarsel::runner
