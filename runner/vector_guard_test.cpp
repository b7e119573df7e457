// The vector guard in whole calls: which vectors count as pointing into
// given-up memory, where 22h points while the child runs, every vector
// saved and put back, the default attributes, the companion's presence
// answer and the fatal stop's look at the first marked vector.
#include <sstream>

#include "platform/machine/companion.h"
#include "runner/default_attributes.h"
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

using machine::FarPtr;
using machine::linear;

class VectorGuardTest : public RunnerFixture {
 protected:
  // The first given-up paragraph of a call without a kilobyte count on the
  // default layout: right after the relocation place and the resident part.
  std::uint16_t first_given_up() const {
    return static_cast<std::uint16_t>(ctx->machine->layout().psp + 0x10 + resident::kParagraphs);
  }
  // An IRET at the linear address of `p`.
  FarPtr handler_at(FarPtr p) {
    m().memory().set_byte(p.linear(), 0xCF);
    return p;
  }
};

// A vector's place is its linear address: a segment below the given-up
// memory with an offset that reaches into it points into it. The timer
// then refuses the call; vector 05h is made safe, so raising it while the
// child runs lands nowhere wild.
TEST_F(VectorGuardTest, FarPointerWhoseAddressFallsInsideGivenUpMemoryCounts) {
  struct Case {
    std::uint8_t vector;
    int code;
  } const kCases[] = {{0x08, 8 * 256 + 13}, {0x05, 0}};
  for (const auto& c : kCases) {
    boot();
    // Below the application's PSP, 210h paragraphs before F + 10h.
    const auto below = static_cast<std::uint16_t>(first_given_up() - 0x200);
    ASSERT_LT(below, m().layout().psp);
    const auto handler = handler_at({0x2100, below});
    m().set_vector(c.vector, handler);
    m().faults().interrupts_during_child = {c.vector};
    machine::FarPtr during;
    m().faults().during_child = [&](machine::Machine& mm) { during = mm.vector(c.vector); };
    EXPECT_EQ(call("", 0, "x"), c.code) << int{c.vector};
    EXPECT_EQ(m().children().size(), c.code ? 0u : 1u);
    if (c.code == 0) {
      EXPECT_NE(during, handler) << "redirected while the child runs";
    }
    EXPECT_EQ(m().vector(c.vector), handler);
    EXPECT_TRUE(m().wild_interrupts().empty()) << int{c.vector};
  }
}

// 22h hooked in given-up memory points at the application's terminate
// address (PSP:0Ah) while the child runs, and at its hook again after.
TEST_F(VectorGuardTest, TerminateVectorInGivenUpMemoryIsThePspsTerminateAddressDuringTheChild) {
  boot();
  const auto handler = application_handler();
  m().set_vector(0x22, handler);
  const auto terminate = m().memory().far_ptr(linear(m().layout().psp, machine::psp::kTerminateAddress));
  ASSERT_NE(terminate, handler);
  FarPtr during, childs_terminate;
  m().faults().during_child = [&](machine::Machine& mm) {
    during = mm.vector(0x22);
    childs_terminate = mm.memory().far_ptr(linear(mm.current_psp(), machine::psp::kTerminateAddress));
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_EQ(during, terminate);
  EXPECT_EQ(childs_terminate, terminate) << "the child returns through it";
  EXPECT_EQ(m().vector(0x22), handler);
}

// A child that points every vector but DOS's own at code of its own: from
// its end on they are harmless (raised after every DOS call the runner
// makes, none lands in the memory that is copied back over the child's),
// and after the call all 256, FFh included, are what they were before.
TEST_F(VectorGuardTest, EveryVectorIsPutBack) {
  boot();
  m().faults().after_each_dos_call = [](machine::Machine& mm) {
    if (!mm.last_child_end() || mm.child_running()) return;
    for (const std::uint8_t n : {0x05, 0x60, 0xFF}) {
      machine::Regs r;
      mm.interrupt(n, r);
    }
  };
  std::vector<FarPtr> before;
  for (int n = 0; n < 256; ++n) before.push_back(m().vector(static_cast<std::uint8_t>(n)));
  m().faults().during_child = [](machine::Machine& mm) {
    const auto stub = static_cast<std::uint16_t>(mm.current_psp() + 0x20);
    mm.memory().fill(linear(stub), 256, 0xCF);
    for (int n = 0; n < 256; ++n) {
      if (n == 0x21) continue;
      machine::Regs r;
      r.ax = static_cast<std::uint16_t>(0x2500 | n);
      r.ds = stub;
      r.dx = static_cast<std::uint16_t>(n);
      mm.interrupt(0x21, r);
    }
  };
  EXPECT_EQ(call("", 0, "x"), 0);
  EXPECT_TRUE(m().wild_interrupts().empty());
  for (int n = 0; n < 256; ++n)
    EXPECT_EQ(m().vector(static_cast<std::uint8_t>(n)), before[static_cast<std::size_t>(n)]) << n;
}

// The attribute rows as they are written down for this application, in
// their own notation.
TEST(DefaultAttributes, HoldExactlyTheFourRows) {
  const std::pair<std::uint16_t, const char*> kRows[] = {
      {0x10, "00-03 0A 15 18 1D-20 31-32 40-47 4B-58 5E-67 69-FF"},
      {0x11, "04-07 0B-0C 1C 22 2B-2D 30 33-3F"},
      {0x14, "1B 23 24"},
      {0x31, "08-09 0D-14 16-17 19-1A 21 25-2A 2E-2F 48-4A 59-5D 68"},
  };
  std::array<int, 256> expected{};
  expected.fill(-1);
  for (const auto& [attributes, ranges] : kRows) {
    std::istringstream in(ranges);
    std::string range;
    while (in >> range) {
      const auto dash = range.find('-');
      const int first = std::stoi(range.substr(0, dash), nullptr, 16);
      const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1), nullptr, 16);
      for (int n = first; n <= last; ++n) {
        EXPECT_EQ(expected[static_cast<std::size_t>(n)], -1) << n << " in two rows";
        expected[static_cast<std::size_t>(n)] = attributes;
      }
    }
  }
  const auto table = default_vector_attributes();
  for (int n = 0; n < 256; ++n) EXPECT_EQ(table[static_cast<std::size_t>(n)], expected[static_cast<std::size_t>(n)]) << n;
}

// A companion is present only when its answer clears both AX and BX: one
// that clears one of them hears no notice and serves no vector, so the
// timer hooked in given-up memory refuses the call.
TEST_F(VectorGuardTest, CompanionIsPresentOnlyWhenBothRegistersSayIt) {
  struct Case {
    bool clears_ax, clears_bx;
    int code;
    std::vector<int> notices;
  } const kCases[] = {
      {true, true, 0, {2, 3}},
      {true, false, 2061, {}},
      {false, true, 2061, {}},
  };
  for (const auto& c : kCases) {
    boot();
    machine::Companion companion(m());
    companion.answer_presence_with(c.clears_ax, c.clears_bx);
    companion.serve(0x08);
    const auto handler = application_handler();
    m().set_vector(0x08, handler);
    EXPECT_EQ(call("", 0, "x"), c.code) << c.clears_ax << c.clears_bx;
    EXPECT_EQ(companion.notices(), c.notices) << c.clears_ax << c.clears_bx;
    EXPECT_EQ(companion.table_requests() > 0, c.code == 0) << c.clears_ax << c.clears_bx;
    EXPECT_EQ(m().vector(0x08), handler);
  }
}

// The fatal stop looks at the first marked vector only, the serial ports'
// left out (1Bh here, as Ctrl-Break is always redirected): served by the
// companion, no question is asked; not served, the reboot-or-flush
// question comes even though the companion serves a later one.
TEST_F(VectorGuardTest, FatalStopAsksTheQuestionByTheFirstMarkedVectorOnly) {
  struct Case {
    std::uint8_t served;
    bool serial_port_masked;
    bool question;
  } const kCases[] = {{0x1B, false, false}, {0x23, false, true}, {0x1B, true, false}};
  for (const auto& c : kCases) {
    boot();
    machine::Companion companion(m());
    companion.serve(c.served);
    if (c.serial_port_masked) m().set_vector(0x0B, application_handler());
    m().faults().file_reads_before_failure = 0;
    terminal().type("f");
    EXPECT_EQ(exit_code_of_call("", 0, "x"), 2) << int{c.served} << c.serial_port_masked;
    const bool asked = m().dos_output().find("R)eboot, or F)lush") != std::string::npos;
    EXPECT_EQ(asked, c.question) << int{c.served} << c.serial_port_masked;
    if (!c.question) {
      EXPECT_EQ(m().vector(c.served), companion.handler_for(c.served));
    }
  }
}

}  // namespace
}  // namespace tarsel::runner
