#include "platform/machine/machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/machine/child_report.h"
#include "platform/machine/companion.h"
#include "platform/program_exit.h"
#include "tests/support/drive_d.h"
#include "tests/support/temp_dir.h"

namespace tarsel::machine {
namespace {

// Members are built in the order they are declared, so the directory must come before the drives,
// and the config and drives before the machine that is made from them.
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

  // Works on a copy of the registers, so a caller can pass a temporary and compare the returned
  // set with what it sent.
  Regs dos(Regs r) {
    machine.interrupt(0x21, r);
    return r;
  }
  // Puts a string at 9000:0000 for a DS:DX call.
  Regs with_text(std::uint16_t ax, std::string_view text) {
    // write_text() adds no terminator, so the NUL is set separately. DX stays 0 from the default
    // Regs, which makes DS:DX 9000:0000. Each call overwrites the previous string.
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
    // A block is a one-paragraph header followed by its size in paragraphs, so the next header
    // lies size + 1 segments further on. Only a 'Z' header ends the walk.
    seg = static_cast<std::uint16_t>(seg + chain.back().size + 1);
  }
  ASSERT_EQ(chain.size(), 5u);
  EXPECT_EQ(chain[1].owner, addr::kRootPsp);
  // The root is its own parent, which ends the chain of parents.
  EXPECT_EQ(mem.word(linear(addr::kRootPsp, psp::kParent)), addr::kRootPsp);
  EXPECT_EQ(chain[2].owner, lay.psp);
  EXPECT_EQ(mem.word(linear(lay.psp, psp::kEnvironment)), lay.environment);
  EXPECT_EQ(mem.word(linear(lay.psp, psp::kParent)), addr::kRootPsp);
  EXPECT_EQ(chain[3].owner, lay.psp);
  EXPECT_EQ(chain[4].owner, 0);
  // The last block has to reach exactly to the top of conventional memory: its header segment,
  // plus one for the header, plus its size.
  EXPECT_EQ(seg + chain[4].size + 1, addr::kTopOfConventional);
  EXPECT_EQ(mem.asciiz(linear(lay.environment)), "PATH=C:\\");
  EXPECT_EQ(mem.word(linear(lay.psp, psp::kHandleCount)), 20);
}

TEST_F(MachineTest, InterruptIntoOverwrittenMemoryCountsAsWild) {
  machine.memory().set_byte(linear(0x5000), 0xCF);
  machine.memory().set_byte(linear(0x5001), 0x55);
  // FarPtr takes the offset first, so this is 5000:0000, where the byte 0xCF lets the interrupt
  // pass as handled. The second round moves the vector one byte on to 0x55, and that one is
  // recorded.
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
  // The handler is run by its address, so vector 24h need not point to it. The 3 expected in AL is
  // the second byte of the stub.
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
  // The driver's entry point comes back in ES:BX. From here on the driver is reached by far calls,
  // not by the interrupt.
  const FarPtr entry{r.bx, r.es};
  Regs a;
  a.set_ah(0x09);
  a.dx = 64;
  machine.far_call(entry, a);
  ASSERT_EQ(a.ax, 1);
  const auto handle = a.dx;
  auto& mem = machine.memory();
  mem.write_text(linear(0x6000), "swapped bytes");
  // Lays out the 16-byte descriptor that XmsDriver::move reads at DS:SI, with SI left at 0. The
  // length of 16 covers the 13 characters and the zero bytes after them, so the terminator travels
  // with the text.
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
  // With handle 0 the offset is a packed segment:offset, so 0x60000000 means 6000:0000. The block
  // offset of 32 shows that offsets inside a block are honoured.
  EXPECT_EQ(move(0, 0x60000000u, handle, 32), 1);
  // Clears the source, so the text found after the second move can only have come from the
  // extended block.
  mem.fill(linear(0x6000), 16, 0);
  EXPECT_EQ(move(handle, 32, 0, 0x60000000u), 1);
  EXPECT_EQ(mem.asciiz(linear(0x6000)), "swapped bytes");
  // A count of 0 lets no further write to extended memory succeed, so the same move that worked
  // above now returns 0 in AX.
  machine.faults().xms_writes_before_failure = 0;
  EXPECT_EQ(move(0, 0x60000000u, handle, 32), 0);
}

TEST_F(MachineTest, ExpandedMemoryKeepsPagesAcrossMappings) {
  auto& mem = machine.memory();
  // The name is read from offset 0Ah of the segment that vector 67h points to. The limit of 8
  // stops at the end of the name whether or not a NUL follows.
  EXPECT_EQ(mem.asciiz(linear(machine.vector(0x67).seg, 0x0A), 8), "EMMXXXX0");
  Regs r;
  r.set_ah(0x43);
  r.bx = 2;
  machine.interrupt(0x67, r);
  ASSERT_EQ(r.ah(), 0);
  const auto handle = r.dx;
  // AL is 0 in every call, so both logical pages are mapped to the same place in the frame and
  // take turns there.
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
  // The frame still shows "page one" here. Mapping page 0 again must save that and bring the first
  // text back.
  ASSERT_EQ(map(0), 0);
  EXPECT_EQ(mem.asciiz(linear(EmsManager::kFrameSegment)), "page zero");
  machine.faults().ems_maps_before_failure = 0;
  EXPECT_NE(map(1), 0);
}

// A plain name that is not there is "file not found" (2), a pattern that
// matches nothing "no more files" (12h), a directory that is not there
// "path not found" (3).
TEST_F(MachineTest, FindFirstTellsAMissingFileFromAnExhaustedSearchAndAMissingDirectory) {
  dir.write("FILE.TXT", "abc");
  std::filesystem::create_directory(dir / "SUB");
  struct Case {
    const char* path;
    std::uint8_t mask;
    bool found;
    std::uint16_t code_or_attr;
  } const kCases[] = {
      {"D:\\FILE.TXT", 0x27, true, 0x20},  {"D:\\file.txt", 0x27, true, 0x20},
      {"D:\\SUB", 0x17, true, 0x10},       {"D:\\SUB", 0x27, false, 2},
      {"D:\\NONE.TXT", 0x27, false, 2},    {"D:\\*.XYZ", 0x27, false, 0x12},
      {"D:\\NONE.T?T", 0x27, false, 0x12},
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

// Function 36h: AX sectors per cluster, BX free clusters, CX bytes per
// sector, DX clusters in all, in the geometry the machine is given.
TEST_F(MachineTest, FreeSpaceReportsTheDrivesGeometryInItsFourRegisters) {
  config.disk = {2048, 1};
  Machine cdrom(config, drives);
  Regs r;
  r.set_ah(0x36);
  r.set_dl(4);  // D:
  cdrom.interrupt(0x21, r);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(r.cx, 2048);
  EXPECT_GE(r.dx, r.bx);
  cdrom.faults().free_clusters = 7;
  r.set_ah(0x36);
  r.set_dl(4);
  cdrom.interrupt(0x21, r);
  EXPECT_EQ(r.bx, 7);
  r.set_ah(0x36);
  r.set_dl(17);  // Q: is no drive
  cdrom.interrupt(0x21, r);
  EXPECT_EQ(r.ax, 0xFFFF);
}

// Interrupt 2Fh that no resident program answers comes back as it went in,
// as DOS's own handler gives it back; functions 0Dh are counted.
TEST_F(MachineTest, MultiplexNobodyAnswersLeavesTheRegistersAndDiskFlushesAreCounted) {
  Machine bare(MachineConfig{}, drives);
  Regs r;
  r.ax = 0xCB01;
  r.bx = 0xFFFF;
  r.dx = 0x1234;
  bare.interrupt(0x2F, r);
  EXPECT_EQ(r.ax, 0xCB01);
  EXPECT_EQ(r.bx, 0xFFFF);
  EXPECT_EQ(r.dx, 0x1234);
  r.ax = 0x4300;
  bare.interrupt(0x2F, r);
  EXPECT_EQ(r.al(), 0x00) << "no XMS driver";
  EXPECT_EQ(bare.disk_flushes(), 0);
  Regs flush;
  flush.set_ah(0x0D);
  bare.interrupt(0x21, flush);
  EXPECT_EQ(bare.disk_flushes(), 1);
}

// DOS checks the chain on every memory call: a size that runs past the top
// of conventional memory is a damaged chain (7); freeing or resizing a block
// that is free or not a block of the chain is refused (9).
TEST_F(MachineTest, MemoryCallsCheckTheChainAndTheBlock) {
  auto& mem = machine.memory();
  const auto free_mcb = machine.layout().free_mcb;
  auto call = [&](std::uint8_t ah, std::uint16_t es, std::uint16_t bx) {
    Regs r;
    r.set_ah(ah);
    r.es = es;
    r.bx = bx;
    return dos(r);
  };
  const auto last = read_mcb(mem, free_mcb);
  struct Case {
    Mcb mcb;
    std::uint16_t error;
  } const kCases[] = {
      {{'Z', 0, last.size}, 0},
      {{'Z', 0, static_cast<std::uint16_t>(last.size + 1)}, 7},           // one paragraph past the top
      {{'M', 0, last.size}, 7},                                            // a next block at the top
      {{'M', 0, static_cast<std::uint16_t>(0xFFFF - free_mcb + 2)}, 7},  // round onto the start
  };
  for (const auto& c : kCases) {
    write_mcb(mem, free_mcb, c.mcb);
    const auto r = call(0x48, 0, 0x10);
    EXPECT_EQ(r.carry ? r.ax : 0, c.error) << c.mcb.size;
    write_mcb(mem, free_mcb, last);
  }
  const auto block = call(0x48, 0, 0x10).ax;
  EXPECT_FALSE(call(0x49, block, 0).carry);
  EXPECT_EQ(call(0x49, block, 0).ax, 9) << "a free block";
  EXPECT_EQ(call(0x49, static_cast<std::uint16_t>(block + 1), 0).ax, 9) << "not a block of the chain";
  EXPECT_EQ(call(0x4A, block, 0x08).ax, 9);
}

// The page frame is memory: a mapped page shows there, unmapped it reads
// FFh; a handle deallocated while its page is mapped leaves the page's
// bytes in the frame until another page is mapped.
TEST_F(MachineTest, ExpandedMemoryFrameShowsWhatIsMapped) {
  auto& mem = machine.memory();
  const auto frame = linear(EmsManager::kFrameSegment);
  auto ems = [&](std::uint16_t ax, std::uint16_t bx, std::uint16_t dx) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    machine.interrupt(0x67, r);
    return r;
  };
  EXPECT_EQ(mem.byte(frame), 0xFF);
  const auto a = ems(0x4300, 1, 0).dx;
  const auto b = ems(0x4300, 1, 0).dx;
  ASSERT_EQ(ems(0x4400, 0, a).ah(), 0);
  mem.write_text(frame, "page of a");
  ASSERT_EQ(ems(0x4400, 0xFFFF, a).ah(), 0);
  EXPECT_EQ(mem.byte(frame), 0xFF);
  EXPECT_EQ(machine.ems()->mapped_handle(), 0xFFFF);
  ASSERT_EQ(ems(0x4400, 0, a).ah(), 0);
  EXPECT_EQ(mem.asciiz(frame, 9), "page of a");
  EXPECT_EQ(ems(0x4500, 0, a).ah(), 0);
  EXPECT_EQ(mem.asciiz(frame, 9), "page of a") << "still seen after the handle went";
  EXPECT_EQ(machine.ems()->mapped_handle(), 0xFFFF);
  ASSERT_EQ(ems(0x4400, 0, b).ah(), 0);
  EXPECT_EQ(mem.byte(frame), 0);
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
  // Read from the host side, after the handle is closed, to show that the bytes reached the real
  // file.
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
  // The host would accept ? and * in a file name, so an empty directory proves that no file was
  // created under the literal name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// EXEC of D:\CHILD (a host script) with the tail "/c x" and the FCBs of
// the caller's PSP, as the runner asks for it.
struct ExecTest : MachineTest {
  Regs exec() { return exec_on(machine); }
  static Regs exec_on(Machine& on, std::uint8_t tail_end = 0x0D) {
    auto& mem = on.memory();
    const auto psp = on.layout().psp;
    mem.write_text(linear(0x9000), std::string("D:\\CHILD") + '\0');
    const std::uint8_t tail[] = {4, '/', 'c', ' ', 'x', tail_end};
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
    on.interrupt(0x21, r);
    return r;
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
  // Gives the caller a recognisable stack, SS 1111h and SP 2222h, to be found in its PSP while the
  // child runs and back in the CPU afterwards.
  machine.cpu() = {0x1111, 0x2222, 0x3333};
  std::uint16_t child = 0;
  // Runs inside the EXEC call while the child is the current program, the only time its blocks and
  // PSP can be inspected. It stores the child's PSP in a local, and the check for a nonzero value
  // after exec() proves that the callback ran.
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
    // The child inherits the caller's handles, including the file just opened as handle 5.
    for (std::uint32_t h = 0; h < 20; ++h)
      EXPECT_EQ(mem.byte(at + psp::kHandleTable + h), mem.byte(linear(app, psp::kHandleTable) + h)) << h;
    EXPECT_EQ(mem.asciiz(at + psp::kTail + 1, 4), "/c x");
    EXPECT_EQ(mem.byte(at + psp::kTail + 5), 0x0D);
    EXPECT_EQ(mem.far_ptr(linear(app, psp::kStackSave)), (FarPtr{0x2222, 0x1111}));
    EXPECT_EQ(mem.far_ptr(at + psp::kStackSave).seg, child);
    // An address past the child's 256-byte PSP must hold the fill pattern for that address, which
    // shows that the child's memory was overwritten as a real program would do.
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
    // Replaces the whole header of the free block, so the damage from the first case does not
    // reach the second. There the chain is intact but offers only 100h paragraphs, or 4096 bytes.
    write_mcb(machine.memory(), machine.layout().free_mcb, c.free_block);
    const auto r = exec();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.error);
    EXPECT_TRUE(machine.children().empty());
    EXPECT_EQ(machine.current_psp(), machine.layout().psp);
  }
}

// The child's block must hold its PSP, its program's image and what it
// asks for beyond them; its tail must end with a carriage return right
// after the counted characters.
TEST_F(ExecTest, NeedsTheMemoryTheProgramAsksForAndAWholeTail) {
  const std::string script = "#!/bin/sh\nexit 0\n";
  write_child(script + std::string(0x200 - script.size(), '#'));  // 20h paragraphs of image
  auto& mem = machine.memory();
  const auto free_mcb = machine.layout().free_mcb;
  const auto free_size = read_mcb(mem, free_mcb).size;
  // The environment copy (3 paragraphs and its header) is taken from the
  // free block first; the program block is the rest.
  struct Case {
    std::uint16_t asks;
    std::uint8_t tail_end;
    std::uint16_t error;
  } const kCases[] = {
      {0x0100, 0x0D, 0},
      {static_cast<std::uint16_t>(free_size - 0x40), 0x0D, 0},
      {static_cast<std::uint16_t>(free_size - 0x10), 0x0D, 8},  // fits, but not with the PSP and image
      {0x0100, ' ', 11},
  };
  for (const auto& c : kCases) {
    config.child_paragraphs = c.asks;
    Machine m2(config, drives);
    const auto r = exec_on(m2, c.tail_end);
    EXPECT_EQ(r.carry ? r.ax : 0, c.error) << c.asks << " " << int{c.tail_end};
    EXPECT_EQ(m2.children().size(), c.error ? 0u : 1u);
  }
}

// A directory checked and held open is where the child starts, even when
// another directory has taken its name since (a swap between the check and
// the start): the child enters it through the descriptor.
TEST_F(ExecTest, AChildStartsInTheDirectoryHeldOpenWhateverItsPathNamesByThen) {
  write_child("#!/bin/sh\n: > HERE\n");
  std::filesystem::create_directory(dir / "WORK");
  ASSERT_EQ(drives.change_directory("D:\\WORK"), 0);
  const int checked = ::open((dir / "WORK").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(checked, 0);
  std::filesystem::rename(dir / "WORK", dir / "CHECKED");
  std::filesystem::create_directory(dir / "WORK");
  machine.start_children_in(checked);
  EXPECT_FALSE(exec().carry);
  machine.start_children_in(-1);
  ::close(checked);
  EXPECT_TRUE(std::filesystem::exists(dir / "CHECKED" / "HERE"));
  EXPECT_FALSE(std::filesystem::exists(dir / "WORK" / "HERE"));
}

// The child's report lives in a memory file the child inherits: its
// environment names that descriptor, no file in a directory (a file made in
// /tmp just before each child would tell another user when to act).
TEST_F(ExecTest, TheChildsReportIsNamedByAnInheritedDescriptorNotAFileInADirectory) {
  write_child("#!/bin/sh\nprintf '%s' \"$TARSEL_STATUS_FILE\" > NAMED\necho 'EXIT 5' >> \"$TARSEL_STATUS_FILE\"\n"
              "read line < \"$TARSEL_STATUS_FILE\"; printf '%s' \"$line\" > READ\n");
  EXPECT_FALSE(exec().carry);
  EXPECT_EQ(testing::read_file(dir / "NAMED"), kChildReportPath);
  EXPECT_EQ(testing::read_file(dir / "READ"), "EXIT 5");
}

// EXEC sets the DTA to the child's PSP:80h; the child's end sets it to the
// parent's.
TEST_F(ExecTest, TheChildGetsItsOwnDtaAndTheParentItsPspsAfter) {
  write_child("#!/bin/sh\nexit 0\n");
  Regs set;
  set.set_ah(0x1A);
  set.ds = 0x9000;
  set.dx = 0x0400;
  dos(set);
  FarPtr during;
  std::uint16_t child = 0;
  machine.faults().during_child = [&](Machine& mm) {
    during = mm.dta();
    child = mm.current_psp();
  };
  EXPECT_FALSE(exec().carry);
  EXPECT_EQ(during, (FarPtr{0x80, child}));
  EXPECT_EQ(machine.dta(), (FarPtr{0x80, machine.layout().psp}));
}

TEST_F(MachineTest, TerminateOutsideAChildEndsTheProgram) {
  Regs r;
  r.ax = 0x4C02;
  try {
    machine.interrupt(0x21, r);
    // Reached only if the interrupt returns. The exit must arrive as an exception that carries AL,
    // here 2.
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
    // BX starts nonzero so that a 0 in the answer must have been put there by the companion.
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
  // The table is at ES:CX with one 4-byte far pointer for each interrupt number, so the entry for
  // 08h is 32 bytes in.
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
