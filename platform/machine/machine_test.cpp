#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include "platform/machine/companion.h"
#include "platform/program_exit.h"
#include "tests/support/temp_dir.h"

namespace tarsel::machine {
namespace {

platform::Drives drives_at(const std::filesystem::path& dir) {
  const std::string root = dir.string();
  return platform::Drives::from_environment(
      [root](const std::string& name) -> std::optional<std::string> {
        if (name == "TARSEL_DRIVE_D") return root;
        return std::nullopt;
      },
      dir);
}

struct MachineTest : ::testing::Test {
  testing::TempDir dir;
  platform::Drives drives = drives_at(dir.path());
  MachineConfig config = [] {
    MachineConfig c;
    c.layout.environment = {"PATH=C:\\", "COMSPEC=C:\\BIN\\SH"};
    c.xms_kb = 1024;
    c.ems_kb = 1024;
    return c;
  }();
  Machine machine{config, drives};

  Regs dos(Regs r) {
    machine.interrupt(0x21, r);
    return r;
  }
  // Puts a string at 9000:0000 for a DS:DX call.
  Regs with_text(std::uint16_t ax, std::string_view text) {
    machine.memory().write_text(linear(0x9000), text);
    machine.memory().set_byte(linear(0x9000) + static_cast<std::uint32_t>(text.size()), 0);
    Regs r;
    r.ax = ax;
    r.ds = 0x9000;
    return r;
  }
};

TEST_F(MachineTest, StartChainRunsFromDosToOneFreeBlockUnderTheDisplay) {
  const auto& mem = machine.memory();
  const auto& lay = machine.layout();
  std::uint16_t seg = addr::kFirstMcb;
  std::vector<Mcb> chain;
  for (;;) {
    chain.push_back(read_mcb(mem, seg));
    if (chain.back().signature == 'Z') break;
    seg = static_cast<std::uint16_t>(seg + chain.back().size + 1);
  }
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(chain[1].owner, addr::kRootPsp);
  EXPECT_EQ(mem.word(linear(addr::kRootPsp, psp::kParent)), addr::kRootPsp);
  EXPECT_EQ(chain[2].owner, lay.psp);
  EXPECT_EQ(mem.word(linear(lay.psp, psp::kEnvironment)), lay.environment);
  EXPECT_EQ(mem.word(linear(lay.psp, psp::kParent)), addr::kRootPsp);
  EXPECT_EQ(chain[3].owner, lay.psp);
  EXPECT_EQ(chain[4].owner, 0);
  EXPECT_EQ(seg + chain[4].size + 1, addr::kTopOfConventional);
  EXPECT_EQ(mem.asciiz(linear(lay.environment)), "PATH=C:\\");
  EXPECT_EQ(mem.word(linear(lay.psp, psp::kHandleCount)), 20);
}

TEST_F(MachineTest, InterruptIntoOverwrittenMemoryCountsAsWild) {
  machine.memory().set_byte(linear(0x5000), 0xCF);
  machine.memory().set_byte(linear(0x5001), 0x55);
  machine.set_vector(0x08, {0, 0x5000});
  Regs r;
  machine.interrupt(0x08, r);
  EXPECT_TRUE(machine.wild_interrupts().empty());
  machine.set_vector(0x08, {1, 0x5000});
  machine.interrupt(0x08, r);
  ASSERT_EQ(machine.wild_interrupts().size(), 1u);
  EXPECT_EQ(machine.wild_interrupts()[0].vector, 0x08);
}

TEST_F(MachineTest, CriticalErrorStubSetsAl) {
  machine.memory().write(linear(0x5000), std::vector<std::uint8_t>{0xB0, 0x03, 0xCF});
  Regs r;
  machine.run_handler({0, 0x5000}, 0x24, r);
  EXPECT_EQ(r.al(), 3);
}

TEST_F(MachineTest, XmsMovesRoundTrip) {
  Regs r;
  r.ax = 0x4300;
  machine.interrupt(0x2F, r);
  ASSERT_EQ(r.al(), 0x80);
  r.ax = 0x4310;
  machine.interrupt(0x2F, r);
  const FarPtr entry{r.bx, r.es};
  Regs a;
  a.set_ah(0x09);
  a.dx = 64;
  machine.far_call(entry, a);
  ASSERT_EQ(a.ax, 1);
  const auto handle = a.dx;
  auto& mem = machine.memory();
  mem.write_text(linear(0x6000), "swapped bytes");
  auto move = [&](std::uint16_t sh, std::uint32_t so, std::uint16_t dh, std::uint32_t dof) {
    const auto d = linear(0x9100);
    mem.set_word(d, 16);
    mem.set_word(d + 2, 0);
    mem.set_word(d + 4, sh);
    mem.set_word(d + 6, static_cast<std::uint16_t>(so));
    mem.set_word(d + 8, static_cast<std::uint16_t>(so >> 16));
    mem.set_word(d + 10, dh);
    mem.set_word(d + 12, static_cast<std::uint16_t>(dof));
    mem.set_word(d + 14, static_cast<std::uint16_t>(dof >> 16));
    Regs m;
    m.set_ah(0x0B);
    m.ds = 0x9100;
    machine.far_call(entry, m);
    return m.ax;
  };
  EXPECT_EQ(move(0, 0x60000000u, handle, 32), 1);
  mem.fill(linear(0x6000), 16, 0);
  EXPECT_EQ(move(handle, 32, 0, 0x60000000u), 1);
  EXPECT_EQ(mem.asciiz(linear(0x6000)), "swapped bytes");
  machine.faults().xms_writes_before_failure = 0;
  EXPECT_EQ(move(0, 0x60000000u, handle, 32), 0);
}

TEST_F(MachineTest, ExpandedMemoryKeepsPagesAcrossMappings) {
  auto& mem = machine.memory();
  EXPECT_EQ(mem.asciiz(linear(machine.vector(0x67).seg, 0x0A), 8), "EMMXXXX0");
  Regs r;
  r.set_ah(0x43);
  r.bx = 2;
  machine.interrupt(0x67, r);
  ASSERT_EQ(r.ah(), 0);
  const auto handle = r.dx;
  auto map = [&](std::uint16_t page) {
    Regs m;
    m.ax = 0x4400;
    m.bx = page;
    m.dx = handle;
    machine.interrupt(0x67, m);
    return m.ah();
  };
  ASSERT_EQ(map(0), 0);
  mem.write_text(linear(EmsManager::kFrameSegment), "page zero");
  ASSERT_EQ(map(1), 0);
  mem.write_text(linear(EmsManager::kFrameSegment), "page one");
  ASSERT_EQ(map(0), 0);
  EXPECT_EQ(mem.asciiz(linear(EmsManager::kFrameSegment)), "page zero");
  machine.faults().ems_maps_before_failure = 0;
  EXPECT_NE(map(1), 0);
}

TEST_F(MachineTest, FindFirstTellsMissingFileFromMissingDirectory) {
  dir.write("FILE.TXT", "abc");
  std::filesystem::create_directory(dir / "SUB");
  struct Case {
    const char* path;
    std::uint8_t mask;
    bool found;
    std::uint16_t code_or_attr;
  } const kCases[] = {
      {"D:\\FILE.TXT", 0x27, true, 0x20}, {"D:\\file.txt", 0x27, true, 0x20},
      {"D:\\SUB", 0x17, true, 0x10},      {"D:\\SUB", 0x27, false, 2},
      {"D:\\NONE.TXT", 0x27, false, 2},   {"D:\\*.XYZ", 0x27, false, 0x12},
      {"D:\\NODIR\\X", 0x27, false, 3},
  };
  for (const auto& c : kCases) {
    Regs r = with_text(0x4E00, c.path);
    r.cx = c.mask;
    machine.interrupt(0x21, r);
    EXPECT_EQ(!r.carry, c.found) << c.path;
    if (c.found)
      EXPECT_EQ(machine.memory().byte(linear(machine.layout().psp, 0x80 + 0x15)), c.code_or_attr) << c.path;
    else
      EXPECT_EQ(r.ax, c.code_or_attr) << c.path;
  }
}

TEST_F(MachineTest, FileCallsWriteAndReadThroughDrives) {
  auto r = dos(with_text(0x3C00, "D:\\SWAP"));
  ASSERT_FALSE(r.carry);
  const auto handle = r.ax;
  machine.memory().write_text(linear(0x6000), "0123456789");
  Regs w;
  w.set_ah(0x40);
  w.bx = handle;
  w.cx = 10;
  w.ds = 0x6000;
  w = dos(w);
  EXPECT_EQ(w.ax, 10);
  Regs c;
  c.set_ah(0x3E);
  c.bx = handle;
  EXPECT_FALSE(dos(c).carry);
  EXPECT_EQ(dir.read("SWAP"), "0123456789");
  EXPECT_FALSE(dos(with_text(0x4100, "D:\\SWAP")).carry);
  EXPECT_FALSE(std::filesystem::exists(dir / "SWAP"));
}

TEST_F(MachineTest, TerminateOutsideAChildEndsTheProgram) {
  Regs r;
  r.ax = 0x4C02;
  try {
    machine.interrupt(0x21, r);
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST_F(MachineTest, CompanionAnswersOnlyItsExactSignatures) {
  Companion companion(machine);
  companion.serve(0x08);
  auto ask = [&](std::uint16_t ax, std::string_view sig) {
    Regs r = with_text(ax, sig);
    r.bx = 0xFFFF;
    machine.interrupt(0x2F, r);
    return r;
  };
  auto yes = ask(0xCB01, "Quenaro");
  EXPECT_EQ(yes.ax, 0);
  EXPECT_EQ(yes.bx, 0);
  auto no = ask(0xCB01, "Quenar!");
  EXPECT_NE(no.ax | no.bx, 0);
  auto table = ask(0xCB02, "TSRINT()");
  const auto entry = machine.memory().far_ptr(linear(table.es, static_cast<std::uint16_t>(table.cx + 8 * 4)));
  EXPECT_EQ(entry, companion.handler_for(0x08));
  EXPECT_TRUE(companion.handler_for(0x09).is_null());
  Regs xms;
  xms.ax = 0x4300;
  machine.interrupt(0x2F, xms);
  EXPECT_EQ(xms.al(), 0x80);  // other calls go on to the driver
}

TEST(MachineConfigFromHost, NamesTheStandInAndSizesTheMemoryFromTheEnvironment) {
  const std::string binary_dir = TARSEL_BINARY_DIR;
  const auto env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "TARSEL_BINARY_DIR") return binary_dir;
    if (name == "TARSEL_XMS_KB") return std::string("2048");
    if (name == "TARSEL_EMS_KB") return std::string("many");
    return std::nullopt;
  };
  const auto drives = platform::Drives::from_environment(env, "/");
  const auto config = machine_config_from_host(env, drives);
  EXPECT_EQ(config.xms_kb, 2048u);
  EXPECT_EQ(config.ems_kb, 0u);
  if (std::getenv("COMSPEC") == nullptr &&
      std::filesystem::exists(binary_dir + "/tools/command/tarsel-command")) {
    const auto stand_in =
        drives.to_dos(std::filesystem::canonical(binary_dir + "/tools/command/tarsel-command"));
    ASSERT_TRUE(stand_in);
    EXPECT_EQ(config.layout.environment.back(), "COMSPEC=" + *stand_in);
  }
}

}  // namespace
}  // namespace tarsel::machine
