#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include "platform/machine/companion.h"
#include "platform/program_exit.h"
#include "tests/support/drive_d.h"
#include "tests/support/temp_dir.h"

namespace tarsel::machine {
namespace {

struct MachineTest : ::testing::Test {
  testing::TempDir dir;
  platform::Drives drives = testing::drive_d_at(dir.path());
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

TEST_F(MachineTest, FindFirstAnswersNoMoreFilesForAMissingNameAndPathNotFoundForAMissingDirectory) {
  dir.write("FILE.TXT", "abc");
  std::filesystem::create_directory(dir / "SUB");
  struct Case {
    const char* path;
    std::uint8_t mask;
    bool found;
    std::uint16_t code_or_attr;
  } const kCases[] = {
      {"D:\\FILE.TXT", 0x27, true, 0x20},  {"D:\\file.txt", 0x27, true, 0x20},
      {"D:\\SUB", 0x17, true, 0x10},       {"D:\\SUB", 0x27, false, 0x12},
      {"D:\\NONE.TXT", 0x27, false, 0x12}, {"D:\\*.XYZ", 0x27, false, 0x12},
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

TEST_F(MachineTest, CreateRefusesWildcardNames) {
  for (const char* name : {"D:\\SW?P", "D:\\*.SWP"}) {
    const auto r = dos(with_text(0x3C00, name));
    EXPECT_TRUE(r.carry) << name;
    EXPECT_EQ(r.ax, 3) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// EXEC of D:\CHILD (a host script) with the tail "/c x" and the FCBs of
// the caller's PSP, as the runner asks for it.
struct ExecTest : MachineTest {
  Regs exec() {
    auto& mem = machine.memory();
    const auto psp = machine.layout().psp;
    mem.write_text(linear(0x9000), std::string("D:\\CHILD") + '\0');
    const std::uint8_t tail[] = {4, '/', 'c', ' ', 'x', 0x0D};
    mem.write(linear(0x9000, 0x100), tail);
    const auto block = linear(0x9000, 0x200);
    mem.set_word(block, 0);
    mem.set_far_ptr(block + 2, {0x100, 0x9000});
    mem.set_far_ptr(block + 6, {psp::kFcb1, psp});
    mem.set_far_ptr(block + 10, {psp::kFcb2, psp});
    Regs r;
    r.ax = 0x4B00;
    r.ds = 0x9000;
    r.dx = 0;
    r.es = 0x9000;
    r.bx = 0x200;
    return dos(r);
  }
  void write_child(const std::string& script) {
    dir.write("CHILD", script);
    std::filesystem::permissions(dir / "CHILD", std::filesystem::perms::owner_all);
  }
};

TEST_F(ExecTest, TakesTheChildsBlocksFromTheChainAndWritesItsPsp) {
  write_child("#!/bin/sh\nexit 3\n");
  dir.write("FILE.TXT", "abc");
  auto& mem = machine.memory();
  const auto app = machine.layout().psp;
  const auto opened = dos(with_text(0x3D00, "D:\\FILE.TXT"));
  ASSERT_FALSE(opened.carry);
  ASSERT_EQ(opened.ax, 5);  // 0 to 4 are the standard devices
  machine.cpu() = {0x1111, 0x2222, 0x3333};
  std::uint16_t child = 0;
  machine.faults().during_child = [&](Machine& mm) {
    child = mm.current_psp();
    const auto at = linear(child);
    EXPECT_EQ(read_mcb(mem, static_cast<std::uint16_t>(child - 1)).owner, child);
    const auto env = mem.word(at + psp::kEnvironment);
    EXPECT_EQ(read_mcb(mem, static_cast<std::uint16_t>(env - 1)).owner, child);
    EXPECT_EQ(mem.asciiz(linear(env)), "PATH=C:\\");
    EXPECT_EQ(mem.word(at + psp::kParent), app);
    EXPECT_EQ(mem.word(at + psp::kHandleCount), 20);
    EXPECT_EQ(mem.far_ptr(at + psp::kHandlePointer), (FarPtr{psp::kHandleTable, child}));
    for (std::uint32_t h = 0; h < 20; ++h)
      EXPECT_EQ(mem.byte(at + psp::kHandleTable + h), mem.byte(linear(app, psp::kHandleTable) + h)) << h;
    EXPECT_EQ(mem.asciiz(at + psp::kTail + 1, 4), "/c x");
    EXPECT_EQ(mem.byte(at + psp::kTail + 5), 0x0D);
    EXPECT_EQ(mem.far_ptr(linear(app, psp::kStackSave)), (FarPtr{0x2222, 0x1111}));
    EXPECT_EQ(mem.far_ptr(at + psp::kStackSave).seg, child);
    const auto beyond = at + 0x200;
    EXPECT_EQ(mem.byte(beyond), Machine::child_pattern_byte(beyond));
  };
  const auto r = exec();
  EXPECT_FALSE(r.carry);
  ASSERT_NE(child, 0);
  EXPECT_NE(child, app);
  EXPECT_EQ(machine.current_psp(), app);
  EXPECT_EQ(read_mcb(mem, static_cast<std::uint16_t>(child - 1)).owner, 0)
      << "the child's block is free again";
  ASSERT_TRUE(machine.last_child_end());
  EXPECT_EQ(machine.last_child_end()->exit_code, 3);
  EXPECT_EQ(machine.cpu().ss, 0x1111);
  EXPECT_EQ(machine.cpu().sp, 0x2222);
  // The child's copy of handle 5 was closed at its end; the caller's stays.
  Regs read;
  read.set_ah(0x3F);
  read.bx = 5;
  read.cx = 3;
  read.ds = 0x9000;
  read.dx = 0x300;
  EXPECT_FALSE(dos(read).carry);
  EXPECT_EQ(mem.asciiz(linear(0x9000, 0x300), 3), "abc");
}

TEST_F(ExecTest, DamagedChainFailsWithError7AndTooLittleRoomWithError8) {
  write_child("#!/bin/sh\nexit 0\n");
  struct Case {
    Mcb free_block;
    std::uint16_t error;
  } const kCases[] = {{{'?', 0, 0x5000}, 7}, {{'Z', 0, 0x0100}, 8}};
  for (const auto& c : kCases) {
    write_mcb(machine.memory(), machine.layout().free_mcb, c.free_block);
    const auto r = exec();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.error);
    EXPECT_TRUE(machine.children().empty());
    EXPECT_EQ(machine.current_psp(), machine.layout().psp);
  }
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

TEST(MachineConfigFromHost, NamesTheStandInAndSizesTheMemoryAndVersionsFromTheEnvironment) {
  const std::string binary_dir = TARSEL_BINARY_DIR;
  const auto env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "TARSEL_BINARY_DIR") return binary_dir;
    if (name == "TARSEL_XMS_KB") return std::string("2048");
    if (name == "TARSEL_EMS_KB") return std::string("many");
    if (name == "TARSEL_DOS_VERSION") return std::string("2.11");
    if (name == "TARSEL_XMS_VERSION") return std::string("2.0");
    if (name == "TARSEL_EMS_VERSION") return std::string("3.2");
    if (name == "TARSEL_EMS_STATUS") return std::string("0x84");
    return std::nullopt;
  };
  auto drives = platform::Drives::from_environment(env, "/");
  const auto config = machine_config_from_host(env, drives);
  EXPECT_EQ(config.xms_kb, 2048u);
  EXPECT_EQ(config.ems_kb, 0u);
  EXPECT_EQ(config.dos_major, 2);
  EXPECT_EQ(config.dos_minor, 11);
  EXPECT_EQ(config.xms_version, 0x0200);
  EXPECT_EQ(config.ems_version, 0x32);
  EXPECT_EQ(config.ems_status, 0x84);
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
