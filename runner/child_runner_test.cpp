/*
 * Runs whole calls on the machine model and checks them from two sides. A lambda in
 * faults().during_child looks at, or disturbs, the machine while the child has it, and the lines
 * after call() compare memory, vectors, swap files and the result code with what was there before.
 * Configuration is changed before boot(), faults and vectors after it, and a Snapshot is taken
 * once the scene is arranged. Values caught in the lambda start out as something the check would
 * refuse wherever a lambda that never ran could otherwise pass unnoticed. The FatalTest cases end
 * in a ProgramExit instead of a result.
 */
#include "runner/child_runner.h"

#include <algorithm>

#include "platform/machine/companion.h"
#include "platform/program_exit.h"
#include "runner/child_hooks.h"
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

namespace fs = std::filesystem;
using machine::linear;

using CallTest = RunnerFixture;

// The plain successful call, with no swap list and 0 kilobytes: what the child overwrites must
// come back byte for byte, and each suspension of the terminal must be matched by a resumption.
TEST_F(CallTest, AChildRunsAndEveryByteAndVectorComeBack) {
  boot();
  const Snapshot before(m());
  std::vector<std::uint8_t> seen_during_child;
  m().faults().during_child = [&](machine::Machine& mm) {
    // An address 100h paragraphs (4,096 bytes) below the block at free_mcb, which the child is
    // expected to have filled with its own pattern.
    const auto at = linear(static_cast<std::uint16_t>(mm.layout().free_mcb - 0x100));
    seen_during_child = {mm.memory().byte(at), mm.memory().byte(at + 1)};
    EXPECT_EQ(mm.memory().byte(at), machine::Machine::child_pattern_byte(at));
  };
  EXPECT_EQ(call("", 0, "copy a b"), 0);
  // Shows that the lambda ran at all; without it the pattern check inside could be skipped and the
  // test would still pass.
  ASSERT_EQ(seen_during_child.size(), 2u);
  EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{});
  EXPECT_TRUE(m().wild_interrupts().empty());
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
  ASSERT_EQ(m().children().size(), 1u);
  EXPECT_EQ(m().children()[0].arguments, (std::vector<std::string>{"/c", "copy a b"}));
  EXPECT_EQ(terminal().suspends(), terminal().resumes());
  EXPECT_GE(terminal().suspends(), 1);
}

// The program is given 8000h paragraphs (512 KB) and the call asks for 256 KB, so the
// application's block has to be cut back and the chain must end lower than before.
TEST_F(CallTest, GivenUpMemoryIsOverwrittenDuringTheChildAndRestoredAfter) {
  config.layout.program_paragraphs = 0x8000;
  boot();
  const Snapshot before(m());
  std::uint16_t first_mcb_during_child = 0;
  char signature_during_child = 0;
  m().faults().during_child = [&](machine::Machine& mm) {
    // The application's block is cut back: a new free block is the last.
    auto seg = machine::addr::kFirstMcb;
    // Walks the chain to its 'Z' block. The step is size + 1 because the block's header takes a
    // paragraph of its own in front of the size it states.
    for (;;) {
      const auto mcb = machine::read_mcb(mm.memory(), seg);
      if (mcb.signature == 'Z') break;
      seg = static_cast<std::uint16_t>(seg + mcb.size + 1);
    }
    // Despite the name this is the last block of the chain, the one where the loop stopped.
    first_mcb_during_child = seg;
    signature_during_child = machine::read_mcb(mm.memory(), seg).signature;
  };
  EXPECT_EQ(call("", 256, "copy a b"), 0);
  EXPECT_LT(first_mcb_during_child, m().layout().free_mcb);
  // The loop can end at nothing but 'Z', so this really proves that the lambda ran; the comparison
  // above would also hold for the initial 0.
  EXPECT_EQ(signature_during_child, 'Z');
  EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{});
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

// A block that belongs to DOS lies behind the application's memory. The child must not see it, yet
// its owner and the link to it have to be intact after the call.
TEST_F(CallTest, ForeignBlockAfterTheApplicationIsCutOffDuringTheChildOnly) {
  boot();
  auto& mem = m().memory();
  const auto seg = m().layout().free_mcb;
  const auto foreign = foreign_block_after_application();
  const Snapshot before(m());
  std::uint16_t last_during_child = 0;
  std::uint32_t end_during_child = 0;
  m().faults().during_child = [&](machine::Machine& mm) {
    auto at = machine::addr::kFirstMcb;
    while (machine::read_mcb(mm.memory(), at).signature == 'M')
      at = static_cast<std::uint16_t>(at + machine::read_mcb(mm.memory(), at).size + 1);
    last_during_child = at;
    // Segment + size + 1 is the first paragraph after the block. The unsigned 1u keeps the sum
    // wider than 16 bits, so an end at the top of memory does not wrap to 0.
    end_during_child = at + machine::read_mcb(mm.memory(), at).size + 1u;
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  // The child's chain ends in one free block that stops right before the
  // foreign block; afterwards the last managed block says 'M' again.
  ASSERT_NE(last_during_child, 0);
  EXPECT_EQ(end_during_child, foreign);
  EXPECT_EQ(machine::read_mcb(mem, seg).signature, 'M');
  EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{});
  EXPECT_EQ(machine::read_mcb(mem, foreign).owner, machine::addr::kDosOwner);
}

// The processor is checked in prepare() before anything is copied out, so code 6 comes back with
// no swap file written and no child started, although 256 KB were asked for.
TEST_F(CallTest, MissingCommandProcessorChangesNothing) {
  config.layout.environment.back() = "COMSPEC=E:\\NO-SUCH-PROCESSOR";
  boot();
  const Snapshot before(m());
  EXPECT_EQ(call("", 256, "copy a b"), 6);
  EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{});
  EXPECT_TRUE(m().children().empty());
}

TEST_F(CallTest, WithoutComspecTheDefaultProcessorIsLookedFor) {
  // Neither COMSPEC2 nor the lower-case comspec may be taken for COMSPEC: the name has to match in
  // full and in case. Were one of them accepted, the first call would start a program instead of
  // giving 6.
  config.layout.environment = {"PATH=/bin", "COMSPEC2=E:\\true", "comspec=E:\\true"};
  boot();
  const Snapshot before(m());
  EXPECT_EQ(call("", 0, "x"), 6);  // C:\COMMAND.COM is not in the test's drive C:
  EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{});
  EXPECT_TRUE(m().children().empty());
  dir.write("COMMAND.COM", "#!/bin/sh\nexit 0\n");
  // The host runs this script as the child, so it needs the execute permission as well as its
  // contents.
  fs::permissions(dir / "COMMAND.COM", fs::perms::owner_all);
  EXPECT_EQ(call("", 0, "x"), 0);
  ASSERT_EQ(m().children().size(), 1u);
  EXPECT_EQ(m().children().back().program, (dir / "COMMAND.COM").string());
}

// An environment without COMSPEC changes nothing: the processor found by
// the last call that had one is started again.
TEST_F(CallTest, WithoutComspecTheLastProcessorFoundStays) {
  boot();
  EXPECT_EQ(call("", 0, "x"), 0);
  const auto env = m().memory().word(linear(m().layout().psp, machine::psp::kEnvironment));
  // The length is given because the text holds NULs, at which a plain C string would stop: 9
  // characters of PATH=/bin and 3 NULs make 12. The NULs end the string and then the whole
  // environment.
  const std::string block("PATH=/bin\0\0\0", 12);
  m().memory().write(linear(env), std::vector<std::uint8_t>(block.begin(), block.end()));
  EXPECT_EQ(call("", 0, "x"), 0);
  ASSERT_EQ(m().children().size(), 2u);
  EXPECT_EQ(m().children()[1].program, "/usr/bin/true");
}

// Free paragraphs on the swap drive: (bytes per sector / 16) x sectors per
// cluster x free clusters, with 512-byte sectors and 64 sectors a cluster
// in the model; a product of 65,536 or more is always enough.
TEST_F(CallTest, SwapDriveFreeSpaceAgainstT) {
  // One cluster is 512 / 16 x 64 = 2,048 paragraphs. With 32 clusters the product is 65,536, which
  // would be 0 in 16 bits and look like a full drive; with 33 it would be cut to 2,048. Both must
  // still count as enough, hence the code 0.
  struct Case {
    std::uint16_t clusters;
    int kilobytes;
    int code;
  } const kCases[] = {
      {4, 0, 10},      // 8,192 paragraphs, fewer than T
      {32, 0, 0},      // 65,536
      {33, 0, 0},      // 67,584: more than 16 bits hold
      {0xFFFE, 0, 0},  //
      {1, 256, 0},     // 2,048: only the resident part's R is copied
      {0, 256, 10},    //
  };
  for (const auto& c : kCases) {
    boot();
    m().faults().free_clusters = c.clusters;
    EXPECT_EQ(call("", c.kilobytes, "x"), c.code) << c.clusters << " " << c.kilobytes;
    // The child count is compared with 1 and not with a running total, as each case boots anew.
    EXPECT_EQ(m().children().size(), c.code == 0 ? 1u : 0u) << c.clusters;
  }
}

// A character before a colon that is not a letter names no drive; a name
// with wildcards cannot be created, so the call falls back to a generated
// name in the current directory.
TEST_F(CallTest, SwapListsThatAreNotDrivesOrFileNames) {
  // The directory is really called "1:" on the host, so the first case can show that the list is
  // taken as a path below the current directory and not as a drive.
  fs::create_directories(dir / "1:" / "SWAPS");
  struct Case {
    const char* list;
    const char* swap_directory;
  } const kCases[] = {
      {"1:\\SWAPS", "1:/SWAPS"},
      {"C:\\SW?P.SWP", ""},
      {"C:\\*.SWP", ""},
  };
  for (const auto& c : kCases) {
    boot();
    std::vector<fs::path> during;
    m().faults().during_child = [&](machine::Machine&) {
      // Collects the regular files in the whole test directory. The swap file has to be the single
      // one, so a case must not leave any other file behind.
      for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file()) during.push_back(fs::relative(e.path(), dir.path()));
    };
    EXPECT_EQ(call(c.list, 0, "x"), 0) << c.list;
    ASSERT_EQ(during.size(), 1u) << c.list;
    EXPECT_EQ(during[0].parent_path(), fs::path(c.swap_directory)) << c.list;
    const auto name = during[0].filename().string();
    // A generated name consists of upper-case hexadecimal digits alone, which tells it from a name
    // taken over from the list.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos)
        << name << " is a generated name";
    EXPECT_EQ(swap_files(), std::vector<std::string>{});
  }
}

TEST_F(CallTest, ResultCodesOfTheFailuresATestCanProvoke) {
  // Equal codes can have different sources: 11 stands for the invalid drive Q: and also for EXEC's
  // own error 11, which is passed on unchanged. EXEC's error 8 is the exception, as
  // run_child_call() turns it into 19.
  struct Case {
    const char* name;
    std::function<void(RunnerFixture&, machine::Machine&)> arrange;
    const char* swap_list;
    int kilobytes;
    int code;
  };
  // Writes a word of the application's PSP. The handle table case uses it to claim 300 entries,
  // more than the 255 that keep_psp_handles() accepts, which gives 14 after the memory was already
  // copied out.
  auto psp_word = [](machine::Machine& mm, std::uint16_t offset, std::uint16_t v) {
    mm.memory().set_word(linear(mm.layout().psp, offset), v);
  };
  const Case kCases[] = {
      {"bad signature",
       [](RunnerFixture&, machine::Machine& mm) {
         machine::write_mcb(mm.memory(), mm.layout().free_mcb, {'?', 0, 0x10});
       },
       "", 0, 7},
      {"chain damaged below the application's block: EXEC fails",
       [](RunnerFixture&, machine::Machine& mm) {
         // The header lies one paragraph below the block it describes. walk_chain() starts at the
         // application's own block and goes upward, so it does not meet this damage; the 7 comes
         // from EXEC, where it is the DOS error for destroyed memory control blocks.
         const auto env_mcb = static_cast<std::uint16_t>(mm.layout().environment - 1);
         auto mcb = machine::read_mcb(mm.memory(), env_mcb);
         mcb.signature = '#';
         machine::write_mcb(mm.memory(), env_mcb, mcb);
       },
       "", 0, 7},
      {"drive full", [](RunnerFixture&, machine::Machine& mm) { mm.faults().free_clusters = 0; }, "", 0, 10},
      {"drive invalid", [](RunnerFixture&, machine::Machine&) {}, "Q:", 0, 11},
      {"write fails",
       [](RunnerFixture&, machine::Machine& mm) { mm.faults().file_writes_before_failure = 1; }, "", 0, 12},
      {"close fails", [](RunnerFixture&, machine::Machine& mm) { mm.faults().file_close_fails = true; }, "",
       0, 12},
      {"handle table", [psp_word](RunnerFixture&, machine::Machine& mm) { psp_word(mm, 0x32, 300); }, "", 0,
       14},
      {"unusable", [](RunnerFixture&, machine::Machine&) {}, "C:\\NODIR\\", 0, 15},
      {"too long", [](RunnerFixture&, machine::Machine&) {},
       "C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0, 15},
      {"named exists",
       [](RunnerFixture& f, machine::Machine&) { testing::write_file(f.dir.path() / "OLD.SWP", "x"); },
       "C:\\OLD.SWP", 0, 16},
      {"no memory", [](RunnerFixture&, machine::Machine& mm) { mm.faults().exec_error = 8; }, "", 0, 19},
      {"load error", [](RunnerFixture&, machine::Machine& mm) { mm.faults().exec_error = 11; }, "", 0, 11},
      {"create error", [](RunnerFixture&, machine::Machine& mm) { mm.faults().create_error = 5; }, "", 0, 5},
  };
  for (const auto& c : kCases) {
    boot();
    c.arrange(*this, m());
    // Taken after arrange(), so that damage done on purpose counts as the state to be kept and not
    // as a change made by the call.
    const Snapshot before(m());
    EXPECT_EQ(call(c.swap_list, c.kilobytes, "copy a b"), c.code) << c.name;
    EXPECT_TRUE(m().children().empty()) << c.name << ": no command runs";
    EXPECT_EQ(changed_below_free(before).size(), 0u) << c.name;
    EXPECT_EQ(swap_files(), std::vector<std::string>{}) << c.name;
    // One case creates this file. For the others the removal finds nothing and merely returns
    // false, so it can stand here for all of them.
    fs::remove(dir / "OLD.SWP");
  }
}

TEST_F(CallTest, NamedSwapFileIsUsedAndDeleted) {
  boot();
  bool present = false;
  // Has to be looked up while the child runs, because the file is deleted again before call()
  // returns.
  m().faults().during_child = [&](machine::Machine&) { present = fs::exists(dir / "MY.SWP"); };
  EXPECT_EQ(call("C:\\MY.SWP", 0, "x"), 0);
  EXPECT_TRUE(present);
  EXPECT_FALSE(fs::exists(dir / "MY.SWP"));
}

TEST_F(CallTest, GeneratedNameThatExistsIsDrawnAgain) {
  boot();
  int tick = 0;
  // The first reading is 10:20:30.40, in hexadecimal 0A, 14, 1E and 28. The name puts seconds and
  // hundredths before hour and minute, giving 1E280A14, the file that already exists. Later
  // readings of 10:20:31.00 give 1F000A14, which is free; a clock that stood still would draw the
  // taken name again.
  m().faults().clock = [&] {
    ++tick;
    return tick == 1 ? machine::ClockTime{10, 20, 30, 40} : machine::ClockTime{10, 20, 31, 0};
  };
  dir.write("1E280A14", "not a swap file");
  std::vector<std::string> during;
  m().faults().during_child = [&](machine::Machine&) { during = swap_files(); };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_EQ(during, (std::vector<std::string>{"1E280A14", "1F000A14"}));
  // The file that was in the way belongs to someone else: it may be neither written over nor
  // deleted with the swap file.
  EXPECT_EQ(dir.read("1E280A14"), "not a swap file");
  EXPECT_EQ(swap_files(), std::vector<std::string>{"1E280A14"});
}

TEST_F(CallTest, SwapMediaFallBackFromXmsToExpandedMemoryToTheFile) {
  // For the two fault counts -1 means no failure, 0 a failure at the first attempt and 1 a failure
  // at the second. In "xms fails late" part of the memory is already in XMS when the runner
  // changes over, and that handle must be given up, not left in use beside the expanded memory
  // one.
  struct Case {
    const char* name;
    int xms_writes, ems_maps;
    std::size_t xms_handles, ems_handles, files;
  } const kCases[] = {
      {"xms", -1, -1, 1, 0, 0},
      {"xms fails", 0, -1, 0, 1, 0},
      {"xms fails late", 1, -1, 0, 1, 0},
      {"both fail", 0, 0, 0, 0, 1},
  };
  config.xms_kb = 1024;
  config.ems_kb = 1024;
  for (const auto& c : kCases) {
    boot();
    const Snapshot before(m());
    m().faults().xms_writes_before_failure = c.xms_writes;
    m().faults().ems_maps_before_failure = c.ems_maps;
    // 9 is none of the expected counts, so a lambda that did not run is noticed.
    std::size_t xms = 9, ems = 9, files = 9;
    m().faults().during_child = [&](machine::Machine& mm) {
      xms = mm.xms()->handles_in_use();
      ems = mm.ems()->handles_in_use();
      files = swap_files().size();
      // Lifts the mapping fault before the runner brings memory back, so that it bears on the way
      // out alone.
      mm.faults().ems_maps_before_failure = -1;
    };
    EXPECT_EQ(call("", 0, "x"), 0) << c.name;
    EXPECT_EQ(xms, c.xms_handles) << c.name;
    EXPECT_EQ(ems, c.ems_handles) << c.name;
    EXPECT_EQ(files, c.files) << c.name;
    EXPECT_EQ(m().xms()->handles_in_use(), 0u) << c.name;
    EXPECT_EQ(m().ems()->handles_in_use(), 0u) << c.name;
    EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{}) << c.name;
    EXPECT_EQ(swap_files(), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(CallTest, WithoutMultiplexVectorNoXmsIsTried) {
  config.xms_kb = 1024;
  boot();
  // An XMS driver is found through INT 2Fh. With that vector null the interrupt must not be
  // issued, and the call goes to a swap file although 1,024 KB of XMS are configured.
  m().set_vector(0x2F, {0, 0});
  std::size_t xms = 9, files = 0;
  m().faults().during_child = [&](machine::Machine& mm) {
    xms = mm.xms()->handles_in_use();
    files = swap_files().size();
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_EQ(xms, 0u);
  EXPECT_EQ(files, 1u);
}

TEST_F(CallTest, TimerOrKeyboardHookedInGivenUpMemoryRefusesTheCall) {
  // The code holds the vector in its high byte and 13 in its low byte: 8 x 256 + 13 = 2061 and 9 x
  // 256 + 13 = 2317.
  struct Case {
    std::uint8_t vector;
    int code;
  } const kCases[] = {{0x08, 2061}, {0x09, 2317}};
  for (const auto& c : kCases) {
    boot();
    const auto handler = application_handler();
    m().set_vector(c.vector, handler);
    const Snapshot before(m());
    EXPECT_EQ(call("", 0, "x"), c.code);
    EXPECT_TRUE(m().children().empty());
    // A refused call leaves the application's handler in place, since the application goes on
    // running with it.
    EXPECT_EQ(m().vector(c.vector), handler);
    EXPECT_EQ(changed_below_free(before), std::vector<std::uint32_t>{});
  }
}

TEST_F(CallTest, VectorsIntoGivenUpMemoryAreMadeSafeWhileTheChildRuns) {
  boot();
  const auto handler = application_handler();
  m().set_vector(0x1C, handler);  // attribute 11h: redirected to the null handler
  m().set_vector(0x0B, handler);  // serial port: masked instead
  machine::FarPtr during_1c;
  std::uint8_t mask_during = 0, target_byte = 0;
  m().faults().during_child = [&](machine::Machine& mm) {
    during_1c = mm.vector(0x1C);
    // Read during the child, because the handler that the vector then points to lies in the
    // runner's relocated part, where the application's memory is back after the call.
    target_byte = mm.memory().byte(during_1c.linear());
    mask_during = mm.in(0x21);
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_NE(during_1c, handler);
  // CFh is the IRET instruction: an interrupt arriving during the child returns at once.
  EXPECT_EQ(target_byte, 0xCF);
  // Bit 3 of the mask at port 21h is IRQ 3, which arrives as INT 0Bh.
  EXPECT_EQ(mask_during & 0x08, 0x08);
  EXPECT_EQ(m().in(0x21), 0x00);
  EXPECT_EQ(m().vector(0x1C), handler);
  EXPECT_EQ(m().vector(0x0B), handler);
  EXPECT_TRUE(m().wild_interrupts().empty());
}

TEST_F(CallTest, BothSerialPortsAreMaskedDuringTheChildAndGetTheirFormerMaskBack) {
  // IRQ 3 and IRQ 4 masked or not before the call, other lines as they were.
  for (const std::uint8_t mask : {0x00, 0x08, 0x10, 0x18, 0xE7}) {
    config.pic_mask = mask;
    boot();
    const auto handler = application_handler();
    m().set_vector(0x0B, handler);
    m().set_vector(0x0C, handler);
    std::uint8_t mask_during = 0;
    m().faults().during_child = [&](machine::Machine& mm) { mask_during = mm.in(0x21); };
    EXPECT_EQ(call("", 0, "x"), 0) << int{mask};
    // 18h is 08h for IRQ 3 and 10h for IRQ 4. From E7h, where just these two lines are open, the
    // mask becomes FFh; from 18h it does not change, and afterwards both lines must stay masked.
    EXPECT_EQ(mask_during, mask | 0x18) << int{mask};
    EXPECT_EQ(m().in(0x21), mask) << int{mask};
    EXPECT_EQ(m().vector(0x0B), handler);
    EXPECT_EQ(m().vector(0x0C), handler);
  }
}

TEST_F(CallTest, OnlyTheAlwaysRedirectedVectorsChangeWhenNothingPointsIntoGivenUpMemory) {
  boot();
  std::vector<int> changed;
  std::vector<machine::FarPtr> at_start;
  // The counter is an int because an 8-bit one would wrap at 255 and never reach 256.
  for (int n = 0; n < 256; ++n) at_start.push_back(m().vector(static_cast<std::uint8_t>(n)));
  m().faults().during_child = [&](machine::Machine& mm) {
    for (int n = 0; n < 256; ++n)
      if (!(mm.vector(static_cast<std::uint8_t>(n)) == at_start[static_cast<std::size_t>(n)]))
        changed.push_back(n);
  };
  EXPECT_EQ(call("", 256, "x"), 0);
  // 21h and 09h carry the child hooks.
  EXPECT_EQ(changed, (std::vector<int>{0x09, 0x1B, 0x21, 0x23, 0x24}));
}

// Acts like a child that stays resident and leaves INT 1Ch pointing into its memory. That memory
// is the application's again after the call, so the vector must not survive.
TEST_F(CallTest, AChildsResidentVectorIsSetBack) {
  boot();
  const auto before = m().vector(0x1C);
  m().faults().during_child = [](machine::Machine& mm) { mm.set_vector(0x1C, {0x1234, 0x5000}); };
  EXPECT_EQ(call("", 256, "x"), 0);
  EXPECT_EQ(m().vector(0x1C), before);
}

TEST_F(CallTest, InnerExitCodeIsThatOfTheNextToLastTermination) {
  // With {4C01h, 3102h} the ends seen are 1, 2 and then the command processor's own. The count is
  // 3 and the last but one is 2. With no program inside, the count stays 1 and FFFFh remains from
  // the start of the call.
  struct Case {
    const char* name;
    std::vector<std::uint16_t> child_ends;  // AX of the ends before the command processor's own
    std::uint16_t inner;
  } const kCases[] = {
      {"built-in only", {}, 0xFFFF},
      {"one program", {0x4C05}, 5},
      {"program staying resident", {0x3107}, 7},
      {"two programs", {0x4C01, 0x3102}, 2},
  };
  for (const auto& c : kCases) {
    boot();
    m().faults().during_child = [&](machine::Machine& mm) {
      for (const auto ax : c.child_ends) {
        // Each end needs a program of its own to end, started inside the child, so that the
        // command processor's end still comes last.
        mm.start_program();
        machine::Regs r;
        r.ax = ax;
        mm.interrupt(0x21, r);
      }
    };
    EXPECT_EQ(call("", 0, "x"), 0) << c.name;
    EXPECT_EQ(last_inner_exit_code(*ctx), c.inner) << c.name;
  }
}

TEST_F(CallTest, SwapPathsUpToTheirLengthLimitAreUsed) {
  fs::create_directory(dir / "WORK");
  // The pairs stand on either side of the limit. In the root directory a list of 65 characters
  // passes and one of 66 gives 15, with or without the backslash after the colon. With \WORK
  // current the path below C: grows by that directory, and 64 characters pass while 65 fail.
  struct Case {
    std::string list;
    const char* directory;
    int code;
  } const kCases[] = {
      {"C:\\" + std::string(62, 'A'), "\\", 0},   {"C:\\" + std::string(63, 'A'), "\\", 15},
      {"C:" + std::string(63, 'B'), "\\", 0},     {"C:" + std::string(64, 'B'), "\\", 15},
      {"C:" + std::string(62, 'D'), "\\WORK", 0}, {"C:" + std::string(63, 'D'), "\\WORK", 15},
  };
  for (const auto& c : kCases) {
    boot();
    // A name without a backslash after the colon depends on the drive's current directory, so this
    // has to be set before the call.
    ASSERT_EQ(ctx->drives.change_directory(c.directory), 0);
    // Stays false for the refused cases, since the lambda does not run without a child.
    bool swap_file_seen = false;
    m().faults().during_child = [&](machine::Machine&) {
      for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        swap_file_seen = swap_file_seen || e.is_regular_file();
    };
    EXPECT_EQ(call(c.list, 0, "x"), c.code) << c.list;
    EXPECT_EQ(swap_file_seen, c.code == 0) << c.list;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      EXPECT_FALSE(e.is_regular_file()) << e.path();
  }
}

// A timer vector in given-up memory would refuse the call with 2061. Here the companion serves it,
// so its handler stands in during the child and the call goes through.
TEST_F(CallTest, CompanionServesVectorsAndHearsBothNotices) {
  boot();
  machine::Companion companion(m());
  companion.serve(0x08);
  const auto handler = application_handler();
  m().set_vector(0x08, handler);
  machine::FarPtr during;
  m().faults().during_child = [&](machine::Machine& mm) { during = mm.vector(0x08); };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_EQ(during, companion.handler_for(0x08));
  EXPECT_EQ(m().vector(0x08), handler);
  // One notice comes from prepare() on the way out, the other from finish() on the way back, in
  // this order.
  EXPECT_EQ(companion.notices(), (std::vector<int>{2, 3}));
  ASSERT_EQ(companion.identification().size(), 16u);
  EXPECT_EQ(std::string(companion.identification().begin(), companion.identification().begin() + 6),
            "Kavimo");
  EXPECT_EQ(companion.identification()[6], 1);   // companion handlers
  EXPECT_EQ(companion.identification()[14], 1);  // expanded memory allowed
  EXPECT_EQ(companion.identification()[15], 1);  // XMS allowed
  EXPECT_TRUE(m().wild_interrupts().empty());
}

// Bytes 6 to 15 of the block the companion is handed: companion handlers,
// the chain going on past the managed blocks, overwrite, copy free blocks,
// the two words of drive restore and screen save, expanded memory, XMS.
TEST_F(CallTest, IdentificationBlockTellsTheCompanionTheChainAndTheSettings) {
  // Both kinds of chain are tried, because the second of the ten bytes compared below is the one
  // that depends on it: 1 when a foreign block follows, else 0.
  for (const bool foreign_block : {false, true}) {
    boot();
    if (foreign_block) foreign_block_after_application();
    // Whatever the block held before is written over in full.
    m().memory().fill(linear(m().layout().resident_home, resident::kIdentification), 16, 0xEE);
    machine::Companion companion(m());
    EXPECT_EQ(call("", 0, "x"), 0);
    const auto& id = companion.identification();
    ASSERT_EQ(id.size(), 16u);
    const std::vector<std::uint8_t> rest(id.begin() + 6, id.end());
    const std::uint8_t continues = foreign_block ? 1 : 0;
    EXPECT_EQ(rest, (std::vector<std::uint8_t>{1, continues, 0, 0, 0, 0, 0, 0, 1, 1})) << foreign_block;
  }
}

TEST_F(CallTest, VideoModeChangedByTheChildIsSetBack) {
  boot();
  m().faults().during_child = [](machine::Machine& mm) {
    machine::Regs r;
    // AH 00h sets a video mode, here mode 1, which differs from the caller's mode 3.
    r.ax = 0x0001;
    mm.interrupt(0x10, r);
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_EQ(m().video_mode(), 3);
  // One mode set is the child's and one is made by finish(), which sets the mode when it finds the
  // mode or the column count changed.
  EXPECT_EQ(m().mode_sets(), 2);
  EXPECT_EQ(m().cursor_shape(), 0x0607);
}

// For calls whose memory cannot be brought back: call() does not return but throws ProgramExit,
// and what is left behind is checked after the catch.
class FatalTest : public CallTest {};

TEST_F(FatalTest, MissingSwapFileAsksForTheDiskAndEscEndsTheProgram) {
  boot();
  m().faults().during_child = [&](machine::Machine&) {
    for (const auto& name : swap_files()) fs::remove(dir / name);
  };
  // The answers are queued in advance, because the test does not get control back between the
  // questions.
  terminal().type("x");          // retry
  terminal().press({27, 0x01});  // Esc: give up
  terminal().type("f");          // flush
  const auto handler = application_handler();
  m().set_vector(0x1C, handler);
  try {
    call("", 0, "x");
    // FAIL() also returns from the test, so the checks after the catch are reached through the
    // exception alone.
    FAIL() << "the program should end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 2);
  }
  const auto& out = m().dos_output();
  const std::string prompt =
      "\r\nPlease insert the disk with the memory file in drive C:\r\n"
      "Press ESCape to abort, or any other key to retry\r\n";
  // The prompt has to stand twice at the very start of the output: once for the missing file and
  // once more after the retry that "x" asked for. Esc then leads to the fatal message.
  EXPECT_EQ(out.find(prompt + prompt), 0u) << out;
  EXPECT_NE(out.find("\r\nFATAL ERROR: The memory file is missing!"), std::string::npos) << out;
  EXPECT_NE(out.find("Do you want to R)eboot, or F)lush the application (risking lockup)? "),
            std::string::npos);
  EXPECT_EQ(m().vector(0x1C), handler);  // flushed: vectors back
}

TEST_F(FatalTest, RebootAnswerEndsWithoutPuttingTheVectorsBack) {
  boot();
  m().faults().file_reads_before_failure = 0;
  // "q" is no answer to the question and is passed over; "r" then chooses the reboot.
  terminal().type("qr");
  try {
    call("", 0, "x");
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 2);
  }
  // Ctrl-C still points at the runner's null handler at the relocation place.
  EXPECT_EQ(m().vector(0x23),
            (machine::FarPtr{resident::kNullHandler, static_cast<std::uint16_t>(m().layout().psp + 0x10)}));
  // The swap file is deleted even though its contents could not be read back.
  EXPECT_EQ(swap_files(), std::vector<std::string>{});
}

TEST_F(FatalTest, ExpandedMemoryThatCannotBeMappedBackIsFatal) {
  config.ems_kb = 1024;
  boot();
  // The fault is set during the child, so that the mapping for copying out still works and the one
  // for bringing memory back fails.
  m().faults().during_child = [](machine::Machine& mm) { mm.faults().ems_maps_before_failure = 0; };
  terminal().type("f");
  try {
    call("", 0, "x");
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 9);
  }
  EXPECT_NE(m().dos_output().find("FATAL ERROR: Unable to read EMS!"), std::string::npos);
  EXPECT_EQ(m().ems()->handles_in_use(), 0u);
}

TEST_F(FatalTest, ExtendedMemoryThatCannotBeReadBackIsFatal) {
  config.xms_kb = 1024;
  boot();
  // This fault can be set before the call: copying out writes to XMS, and reads come on the way
  // back.
  m().faults().xms_reads_before_failure = 0;
  terminal().type("f");
  try {
    call("", 0, "x");
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 8);
  }
  EXPECT_NE(m().dos_output().find("\r\nFATAL ERROR: Unable to restore memory!"), std::string::npos);
  // The handle is given up on the fatal path too, as it would otherwise stay in use after the
  // program's end.
  EXPECT_EQ(m().xms()->handles_in_use(), 0u);
}

TEST_F(FatalTest, CompanionServingTheFirstMarkedVectorMeansNoQuestion) {
  boot();
  machine::Companion companion(m());
  // INT 1Bh is the lowest of the vectors that are redirected on every call, so it is the first one
  // marked.
  companion.serve(0x1B);
  companion.serve(0x23);
  m().faults().file_reads_before_failure = 0;
  try {
    call("", 0, "x");
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code(), 2);
  }
  EXPECT_EQ(m().dos_output().find("R)eboot"), std::string::npos);
  // With no question asked the vectors are not put back either, and the companion's handler is
  // still in place at the end.
  EXPECT_EQ(m().vector(0x1B), companion.handler_for(0x1B));
}

}  // namespace
}  // namespace tarsel::runner
