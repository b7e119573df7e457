/*
 * Checks the swap plan against block chains written into the emulated machine's memory. The
 * fixture tests boot, may rewrite the headers after the application, walk the chain into a
 * RunnerState and, where a plan is wanted, run plan_swap and compare marks, totals and boundaries.
 * Header changes must come before the walk, because the plan works on the table the walk made.
 */
#include "runner/swap_plan.h"

#include "runner/chain_walk.h"
#include "runner/runner_fixture.h"

namespace tarsel::runner {
namespace {

using machine::Mcb;
using machine::write_mcb;

class PlanTest : public RunnerFixture {
 protected:
  // Owns the state that walked() returns by reference; the next walked() call destroys it, so
  // earlier references end there.
  std::unique_ptr<RunnerState> state;

  RunnerState& walked() {
    state = std::make_unique<RunnerState>(m());
    state->seg = m().layout().resident_home;
    m().cpu().ds = state->seg;
    // plan_swap compares this home with the given-up memory to decide on relocation.
    state->set_word(resident::kHome, state->seg);
    EXPECT_EQ(walk_chain(*state), 0);
    return *state;
  }
  // Replaces the free block after the application's with `sizes` (owned by
  // the application) and a last free block of the rest.
  void blocks_after_application(const std::vector<std::uint16_t>& sizes, std::uint16_t owner_or_zero = 1) {
    auto& mem = m().memory();
    std::uint16_t seg = m().layout().free_mcb;
    for (auto size : sizes) {
      // owner_or_zero is only a switch: any non-zero value makes the application the owner, 0
      // makes the block free. A size of 10h puts the next header 11h paragraphs on.
      write_mcb(mem, seg, {'M', owner_or_zero ? m().layout().psp : std::uint16_t{0}, size});
      seg = static_cast<std::uint16_t>(seg + size + 1);
    }
    write_mcb(mem, seg, {'Z', 0, static_cast<std::uint16_t>(machine::addr::kTopOfConventional - seg - 1)});
  }
  std::uint16_t d() const { return static_cast<std::uint16_t>(ctx->machine->layout().psp + 0x10); }
};

TEST(Need, IsKilobytesPlusFourTimesSixtyFour) {
  EXPECT_EQ(need_for_kilobytes(256), 16640u);
  EXPECT_EQ(need_for_kilobytes(0), 0xFFFFu);
  EXPECT_EQ(need_for_kilobytes(1), 320u);
  EXPECT_EQ(need_for_kilobytes(5000), 0xFFFFu);
}

TEST_F(PlanTest, NothingAskedGivesUpEverythingAboveTheRelocationPlace) {
  boot();
  auto& s = walked();
  plan_swap(s, 0);
  const auto app = s.block(0);
  EXPECT_EQ(s.block_count(), 2);
  EXPECT_EQ(app.mark, Mark::kTopPart);
  EXPECT_EQ(s.block(1).mark, Mark::kFree);
  EXPECT_EQ(s.plan().first_given_up, d() + resident::kParagraphs);
  EXPECT_TRUE(s.plan().relocate);
  EXPECT_EQ(s.plan().total, static_cast<std::uint32_t>(app.mcb + app.size - s.plan().first_given_up + 1) +
                                resident::kParagraphs);
}

TEST_F(PlanTest, NeedCoveredPartlyByFreeMemorySplitsTheApplicationBlock) {
  // A program this large leaves fewer than the 16,640 paragraphs needed free, so the application's
  // block supplies the difference.
  config.layout.program_paragraphs = 0x8000;
  boot();
  auto& s = walked();
  const auto free_size = s.block(1).size;
  ASSERT_LT(free_size, 16640);
  plan_swap(s, 256);
  EXPECT_EQ(s.block(0).mark, Mark::kTopPart);
  EXPECT_EQ(s.plan().copied, 16640 - free_size);
  EXPECT_EQ(s.plan().total, 16640u - free_size);
  EXPECT_FALSE(s.plan().relocate);
  EXPECT_EQ(s.plan().first_given_up, s.block(0).mcb + 1 + s.plan().kept);
  EXPECT_TRUE(is_given_up(s, s.plan().first_given_up));
  EXPECT_FALSE(is_given_up(s, static_cast<std::uint16_t>(s.plan().first_given_up - 1)));
}

TEST_F(PlanTest, LargeFreeBlockEndsPlanningWithNothingCopiedButTheResidentPartMoves) {
  boot();
  auto& s = walked();
  // The free block alone exceeds the need, so the loop stops before the application's block, and
  // only the paragraphs under the moved resident part are saved.
  plan_swap(s, 256);
  EXPECT_EQ(s.block(0).mark, Mark::kNone);
  EXPECT_EQ(s.plan().first_given_up, d() + resident::kParagraphs);
  EXPECT_TRUE(s.plan().relocate);
  EXPECT_EQ(s.plan().total, resident::kParagraphs);
  EXPECT_FALSE(is_given_up(s, static_cast<std::uint16_t>(d() + resident::kParagraphs + 2)));
}

// The resident part moved onto D..D+R while the application's block was
// not split: vectors into that stretch were left pointing at the runner's
// moved bytes.
TEST_F(PlanTest, RelocationPlaceCountsAsGivenUpWhenTheApplicationBlockIsNotSplit) {
  boot();
  auto& s = walked();
  plan_swap(s, 256);
  ASSERT_EQ(s.block(0).mark, Mark::kNone);
  // The block carries no mark, so only the relocation check in is_given_up can answer true; D + R
  // - 1 is the last paragraph the moved part occupies.
  EXPECT_TRUE(is_given_up(s, d()));
  EXPECT_TRUE(is_given_up(s, static_cast<std::uint16_t>(d() + resident::kParagraphs - 1)));
}

TEST_F(PlanTest, BlocksAboveThatCoverTheNeedAreCopiedWholeAndTheApplicationBlockIsNotSplit) {
  boot();
  blocks_after_application({16640 - 100});
  auto& mem = m().memory();
  // The last free block holds exactly 100 paragraphs.
  const auto last = static_cast<std::uint16_t>(m().layout().free_mcb + 16640 - 100 + 1);
  write_mcb(mem, last, {'Z', 0, 100});
  auto& s = walked();
  // Going down, the free 100 leave 16,540 needed, and the next block is exactly that size, so it
  // goes whole and the need is 0 before the application's block is reached.
  plan_swap(s, 256);
  EXPECT_EQ(s.block(1).mark, Mark::kWhole);
  EXPECT_EQ(s.block(0).mark, Mark::kNone);
  EXPECT_EQ(s.plan().first_given_up, d() + resident::kParagraphs);
  EXPECT_TRUE(s.plan().relocate);
  EXPECT_EQ(s.plan().total, 16540u + resident::kParagraphs);
  EXPECT_TRUE(is_given_up(s, static_cast<std::uint16_t>(m().layout().free_mcb + 5)));
}

TEST_F(PlanTest, SeventyNineBlocksAreManagedEightyAreTooMany) {
  struct Case {
    int extra_owned;  // blocks between the application's and the last free one
    // The application's block and the last free one add two: 77 makes 79 and 78 makes 80.
    int code;
  } const kCases[] = {{77, 0}, {78, kChainTooLong}};
  for (const auto& c : kCases) {
    boot();
    blocks_after_application(std::vector<std::uint16_t>(static_cast<std::size_t>(c.extra_owned), 0x10));
    RunnerState s(m());
    s.seg = m().layout().resident_home;
    m().cpu().ds = s.seg;
    EXPECT_EQ(walk_chain(s), c.code) << c.extra_owned;
    if (c.code == 0) {
      EXPECT_EQ(s.block_count(), 79);
    }
  }
}

TEST_F(PlanTest, ForeignBlockAfterTheApplicationEndsTheManagedArea) {
  boot();
  auto& mem = m().memory();
  const auto seg = m().layout().free_mcb;
  write_mcb(mem, seg, {'M', 0, 0x1000});
  // DOS owns this block, so the walk stops here: the application's block and the free one after it
  // count, and the chain is known to go on.
  write_mcb(mem, static_cast<std::uint16_t>(seg + 0x1001), {'M', machine::addr::kDosOwner, 0x10});
  write_mcb(mem, static_cast<std::uint16_t>(seg + 0x1012), {'Z', 0, 0x100});
  auto& s = walked();
  EXPECT_EQ(s.block_count(), 2);
  EXPECT_TRUE(s.chain_continues());
}

TEST_F(PlanTest, UnreadableChainsAreRefused) {
  boot();
  auto& mem = m().memory();
  write_mcb(mem, m().layout().free_mcb, {'X', 0, 0x100});
  RunnerState s(m());
  m().cpu().ds = m().layout().resident_home;
  EXPECT_EQ(walk_chain(s), kChainInvalid);
  // The first chain fails on a signature that is neither M nor Z. A fresh boot restores the
  // headers, so the second failure comes from the owner of the application's block.
  boot();
  const auto app = static_cast<std::uint16_t>(m().layout().psp - 1);
  write_mcb(m().memory(), app, {'M', machine::addr::kDosOwner, m().layout().program_paragraphs});
  RunnerState t(m());
  m().cpu().ds = m().layout().resident_home;
  EXPECT_EQ(walk_chain(t), kChainInvalid);
}

}  // namespace
}  // namespace tarsel::runner
