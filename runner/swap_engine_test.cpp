// The memory side of whole calls: blocks copied whole come back byte for
// byte, the child's free block stops before a block of DOS, the resident
// part moves whenever its home would be given up, the expanded-memory page
// frame is the application's again afterwards, the swap-location list goes
// on past unusable candidates, the free space on the swap drive is read in
// the drive's own geometry, and a swap file that cannot be closed after
// reading it back is fatal.
#include <filesystem>

#include "runner/runner_fixture.h"
#include "runner/swap_file.h"

namespace tarsel::runner {
namespace {

namespace fs = std::filesystem;
using machine::linear;

constexpr std::uint16_t kNeed256 = (256 + 4) * 64;  // paragraphs a 256 KB call gives up

class SwapEngineTest : public RunnerFixture {
 protected:
  // After the application's block: a block of its own of `size`
  // paragraphs (a name in its header paragraph, as DOS 4 keeps one there,
  // and data bytes of its own), then `after` (free, or a block of DOS when
  // `foreign`), then a last free block of 100 paragraphs. Returns the own
  // block's MCB.
  std::uint16_t own_block_after_application(std::uint16_t size, bool foreign = false) {
    auto& mem = m().memory();
    const auto own = m().layout().free_mcb;
    machine::write_mcb(mem, own, {'M', m().layout().psp, size});
    mem.write_text(linear(own) + 8, "OWNBLOCK");
    for (std::uint32_t i = 0; i < size * 16u; ++i)
      mem.set_byte(linear(static_cast<std::uint16_t>(own + 1)) + i, static_cast<std::uint8_t>(i * 31 + 7));
    auto next = static_cast<std::uint16_t>(own + size + 1);
    if (foreign) {
      machine::write_mcb(mem, next, {'M', machine::addr::kDosOwner, 0x10});
      next = static_cast<std::uint16_t>(next + 0x11);
    }
    machine::write_mcb(mem, next, {'Z', 0, 100});
    return own;
  }
  // The MCB after which the chain ends, walked from DOS's first.
  static std::uint16_t last_mcb(const machine::Memory& mem) {
    auto at = machine::addr::kFirstMcb;
    while (machine::read_mcb(mem, at).signature == 'M')
      at = static_cast<std::uint16_t>(at + machine::read_mcb(mem, at).size + 1);
    return at;
  }
  static std::vector<std::uint8_t> bytes(const machine::Memory& mem, std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint8_t> out(count);
    mem.read(from, out);
    return out;
  }
};

// A block of the application's above its own, copied whole: every byte of
// it, its header paragraph and its last paragraph included, is back.
TEST_F(SwapEngineTest, BlockCopiedWholeComesBackByteForByte) {
  boot();
  const std::uint16_t size = kNeed256 - 100;  // with the last free block it covers the need
  const auto own = own_block_after_application(size);
  const auto from = linear(own);
  const std::uint32_t count = (size + 1u) * 16u;
  const auto before = bytes(m().memory(), from, count);
  bool overwritten = false;
  m().faults().during_child = [&](machine::Machine& mm) {
    const auto last = linear(static_cast<std::uint16_t>(own + size));
    overwritten = mm.memory().byte(last) == machine::Machine::child_pattern_byte(last) &&
                  mm.memory().byte(from + 16) != before[16];
  };
  EXPECT_EQ(call("", 256, "x"), 0);
  EXPECT_TRUE(overwritten) << "the child was given the block";
  EXPECT_EQ(bytes(m().memory(), from, count), before);
  EXPECT_TRUE(m().wild_interrupts().empty());
}

// A block of DOS after the managed area: the child's free block, whether it
// is cut from the application's own block or starts at a block copied
// whole, ends right before it; its header is untouched and the chain runs
// on into it again afterwards.
TEST_F(SwapEngineTest, ChildsFreeBlockEndsRightBeforeABlockOfDos) {
  struct Case {
    const char* name;
    int kilobytes;
    bool own_block;
  } const kCases[] = {
      {"application's block split", 0, false},
      {"block above copied whole", 256, true},
  };
  for (const auto& c : kCases) {
    boot();
    std::uint16_t foreign = 0;
    if (c.own_block) {
      const auto own = own_block_after_application(kNeed256, true);
      foreign = static_cast<std::uint16_t>(own + kNeed256 + 1);
    } else {
      foreign = foreign_block_after_application();
    }
    const auto header = bytes(m().memory(), linear(foreign), 16);
    const auto chain_end = last_mcb(m().memory());
    std::uint32_t end_during_child = 0;
    std::vector<std::uint8_t> header_during_child;
    m().faults().during_child = [&](machine::Machine& mm) {
      const auto last = last_mcb(mm.memory());
      end_during_child = last + machine::read_mcb(mm.memory(), last).size + 1u;
      header_during_child = bytes(mm.memory(), linear(foreign), 16);
    };
    EXPECT_EQ(call("", c.kilobytes, "x"), 0) << c.name;
    EXPECT_EQ(end_during_child, foreign) << c.name;
    EXPECT_EQ(header_during_child, header) << c.name;
    EXPECT_EQ(bytes(m().memory(), linear(foreign), 16), header) << c.name;
    EXPECT_EQ(last_mcb(m().memory()), chain_end) << c.name;
  }
}

// The resident part's home anywhere in the application's block: below the
// memory given up it stays; reaching into it, overlapping its start, or
// wholly inside it, it moves down to the relocation place for the child;
// so does a home that overlaps the relocation place itself when everything
// is given up. Either way the caller's memory is whole and no interrupt the
// child's run raises lands in overwritten memory.
TEST_F(SwapEngineTest, ResidentPartMovesWheneverItsHomeWouldBeGivenUp) {
  constexpr std::uint16_t kProgram = 0x8000;
  constexpr std::uint16_t r = resident::kParagraphs;
  config.layout.program_paragraphs = kProgram;
  boot();
  // F for 256 KB: the free block after the application's covers part of
  // the need, the top of the application's block the rest.
  const auto psp = m().layout().psp;
  const auto free_size = machine::read_mcb(m().memory(), m().layout().free_mcb).size;
  const auto first_given_up = static_cast<std::uint16_t>(psp + kProgram - (kNeed256 - free_size));
  const auto offset_of = [&](int home) { return static_cast<std::uint16_t>(home - psp - 0x10); };
  struct Case {
    const char* name;
    std::uint16_t offset;
    bool moves;
    int kilobytes = 256;
  } const kCases[] = {
      {"far below", 0x0800, false},
      {"ends right at F", offset_of(first_given_up - r), false},
      {"last paragraph given up", offset_of(first_given_up - r + 1), true},
      {"straddling F", offset_of(first_given_up - r / 2), true},
      {"starting at F", offset_of(first_given_up), true},
      {"wholly inside", offset_of(first_given_up + 0x1000), true},
      {"overlapping the relocation place", 0x0040, true, 0},
  };
  for (const auto& c : kCases) {
    config.layout.resident_offset = c.offset;
    boot();
    const Snapshot before(m());
    machine::FarPtr ctrl_c;
    m().faults().during_child = [&](machine::Machine& mm) { ctrl_c = mm.vector(0x23); };
    EXPECT_EQ(call("", c.kilobytes, "x"), 0) << c.name;
    const auto d = static_cast<std::uint16_t>(psp + 0x10);
    EXPECT_EQ(ctrl_c.seg, c.moves ? d : m().layout().resident_home) << c.name;
    EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{}) << c.name;
    EXPECT_TRUE(m().wild_interrupts().empty()) << c.name;
  }
}

// Expanded memory with a page of the application's own mapped before the
// call: while the child runs no page of the swap copy is in the frame, and
// afterwards the application's page is mapped again with its contents,
// after a call that ran and after one refused once the memory was out.
TEST_F(SwapEngineTest, ApplicationsMappedPageIsMappedAgainAndNoSwapPageIsLeftInTheFrame) {
  config.ems_kb = 1024;
  const auto frame = linear(machine::EmsManager::kFrameSegment);
  for (const bool refused : {false, true}) {
    boot();
    machine::Regs r;
    r.set_ah(0x43);
    r.bx = 1;
    m().interrupt(0x67, r);
    const auto own = r.dx;
    r = {};
    r.ax = 0x4400;
    r.dx = own;
    m().interrupt(0x67, r);
    ASSERT_EQ(r.ah(), 0);
    m().memory().write_text(frame, "the application's page");
    if (refused) m().memory().set_word(linear(m().layout().psp, machine::psp::kHandleCount), 256);
    std::uint16_t mapped_during = 0;
    std::vector<std::uint8_t> frame_during;
    std::size_t handles_during = 0;
    m().faults().during_child = [&](machine::Machine& mm) {
      mapped_during = mm.ems()->mapped_handle();
      frame_during = bytes(mm.memory(), frame, machine::EmsManager::kPageBytes);
      handles_during = mm.ems()->handles_in_use();
    };
    EXPECT_EQ(call("", 0, "x"), refused ? 14 : 0) << refused;
    if (!refused) {
      EXPECT_EQ(handles_during, 2u) << "the swap copy is in expanded memory";
      EXPECT_EQ(mapped_during, 0xFFFF);
      EXPECT_EQ(frame_during, std::vector<std::uint8_t>(machine::EmsManager::kPageBytes, 0xFF));
    }
    EXPECT_EQ(m().ems()->handles_in_use(), 1u) << refused;
    EXPECT_EQ(m().ems()->mapped_handle(), own) << refused;
    EXPECT_EQ(m().ems()->mapped_page(), 0) << refused;
    EXPECT_EQ(m().memory().asciiz(frame, 40), "the application's page") << refused;
  }
}

// A candidate that cannot be used passes the call on to the next one of
// the list, which takes the swap file.
TEST_F(SwapEngineTest, UnusableCandidatesPassTheCallOnToTheNext) {
  fs::create_directory(dir / "SWAPS");
  dir.write("OLD.SWP", "someone's file");
  struct Case {
    const char* list;
    const char* swap_directory;
  } const kCases[] = {
      {"Q:;C:\\", ""},                     // no drive Q:
      {"Q:\\TEMP;C:\\SWAPS", "SWAPS"},     //
      {"C:\\NODIR\\;C:\\SWAPS", "SWAPS"},  // no such directory
      {"C:\\OLD.SWP;C:\\SWAPS\\", "SWAPS"},  // an existing file is not reused
      {"C:\\NODIR\\X;C:\\", ""},            // path not found
  };
  for (const auto& c : kCases) {
    boot();
    std::vector<fs::path> during;
    m().faults().during_child = [&](machine::Machine&) {
      for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().filename() != "OLD.SWP")
          during.push_back(fs::relative(e.path(), dir.path()));
    };
    EXPECT_EQ(call(c.list, 0, "x"), 0) << c.list;
    ASSERT_EQ(during.size(), 1u) << c.list;
    EXPECT_EQ(during[0].parent_path(), fs::path(c.swap_directory)) << c.list;
    EXPECT_EQ(swap_files(), std::vector<std::string>{}) << c.list;
    EXPECT_EQ(dir.read("OLD.SWP"), "someone's file");
  }
}

// A named swap file that is not there: found as "file not found" it is
// made as a new file, and a failure to create it ends the call with DOS's
// code; with wildcards ("no more files") a failed create falls back to a
// generated name in the current directory.
TEST_F(SwapEngineTest, NewNamedSwapFileIsCreatedAndItsCreateFailureEndsTheCall) {
  struct Case {
    const char* list;
    int failing_creates;
    int code;
    const char* during;  // the swap file while the child runs; "" a generated name, nullptr no child
  } const kCases[] = {
      {"C:\\NEW.SWP", 0, 0, "NEW.SWP"},
      {"C:\\NEW.SWP;C:\\", 1, 5, nullptr},
      {"C:\\NE?.SWP", 1, 0, ""},
  };
  for (const auto& c : kCases) {
    boot();
    m().faults().create_error = 5;
    m().faults().failing_creates = c.failing_creates;
    std::vector<std::string> during;
    m().faults().during_child = [&](machine::Machine&) {
      for (const auto& e : fs::directory_iterator(dir.path())) during.push_back(e.path().filename().string());
    };
    EXPECT_EQ(call(c.list, 0, "x"), c.code) << c.list;
    EXPECT_EQ(m().children().size(), c.during ? 1u : 0u) << c.list;
    if (c.during && *c.during) {
      EXPECT_EQ(during, std::vector<std::string>{c.during}) << c.list;
    }
    if (c.during && !*c.during) {
      EXPECT_EQ(during.size(), 1u) << c.list;
    }
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.list;
  }
}

// Free paragraphs = (bytes per sector / 16) x sectors per cluster x free
// clusters, in the geometry of the drive. T of a call without a kilobyte
// count on the default layout is 16,368 paragraphs.
TEST_F(SwapEngineTest, FreeSpaceIsWorkedOutInTheDrivesGeometry) {
  struct Case {
    machine::DiskGeometry disk;
    std::uint16_t clusters;
    int code;
  } const kCases[] = {
      {{2048, 1}, 128, 0},   // a CD-ROM's sectors: 16,384 paragraphs
      {{2048, 1}, 127, 10},  // 16,256
      {{512, 4}, 128, 0},    //
      {{512, 4}, 127, 10},   //
      {{512, 1}, 511, 10},   // 16,352
      {{512, 1}, 512, 0},    // 16,384
      {{4096, 8}, 8, 0},     // 16,384
  };
  for (const auto& c : kCases) {
    config.disk = c.disk;
    boot();
    m().faults().free_clusters = c.clusters;
    EXPECT_EQ(call("", 0, "x"), c.code) << c.disk.bytes_per_sector << " " << c.disk.sectors_per_cluster << " "
                                         << c.clusters;
  }
}

// Closing the swap file after reading it back fails: the memory is not
// known to be back, so the program ends with "The memory file is
// missing!", exit code 2, and the swap file is gone.
TEST_F(SwapEngineTest, SwapFileThatCannotBeClosedAfterReadingBackIsFatal) {
  boot();
  m().faults().during_child = [](machine::Machine& mm) { mm.faults().file_close_fails = true; };
  terminal().type("f");
  EXPECT_EQ(exit_code_of_call("", 0, "x"), 2);
  EXPECT_NE(m().dos_output().find("\r\nFATAL ERROR: The memory file is missing!"), std::string::npos)
      << m().dos_output();
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarsel::runner
