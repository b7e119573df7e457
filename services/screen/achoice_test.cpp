/*
 * Runs ACHOICE on a headless terminal. Since the call returns only when the list ends, the tests
 * queue their keys beforehand, all but the idle one. They then check the result, the calls logged
 * by a recording handler or the cells left on the screen.
 */
#include "services/screen/achoice.h"

#include <gtest/gtest.h>

#include "tests/support/screen_assert.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_context.h"

namespace tarsel::screen {
namespace {

using tables::Value;
namespace s = platform::scan;

tables::Array items(std::initializer_list<const char*> texts) {
  tables::Array a;
  for (const char* t : texts) a.push_back(Value::text(t));
  return a;
}

// One handler call with the last key read at that moment; the comparison and the stream output let
// whole logs be compared and printed on failure.
struct Call {
  int mode, item, row, key;
  bool operator==(const Call&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{mode " << c.mode << ", item " << c.item << ", row " << c.row << ", key " << c.key << "}";
  }
};

class AchoiceTest : public ::testing::Test {
 protected:
  platform::HeadlessTerminal& keys() { return testing::headless(*ctx); }
  // A handler that records its calls and answers from `answers` (2 when they run out).
  AchoiceOptions recording(std::vector<int> answers) {
    AchoiceOptions o;
    // n is the lambda's own counter, hence mutable; the log is reached through this, so it
    // outlasts the list.
    o.handler = [this, answers = std::move(answers), n = std::size_t{0}](int mode, int item,
                                                                         int row) mutable {
      calls.push_back(Call{mode, item, row, console.keyboard().last_key()});
      return n < answers.size() ? answers[n++] : kAchoiceContinue;
    };
    return o;
  }

  testing::TempDir dir;
  // Declared before console, which refers into it: members are built in this order.
  std::unique_ptr<Context> ctx = testing::make_test_context(dir.path());
  Console& console = ctx->console;
  std::vector<Call> calls;
};

TEST_F(AchoiceTest, ListEndsAtTheFirstItemThatIsNotATextOrIsEmpty) {
  tables::Array a = items({"one", "two"});
  a.push_back(Value::number(1));
  a.push_back(Value::text("after"));
  // The first Down reaches item 2 and the other two are stopped at the end, because neither the
  // number nor "after" is in the list.
  keys().press_scan(s::kDown);
  keys().press_scan(s::kDown);
  keys().press_scan(s::kDown);
  keys().type("\r");
  EXPECT_EQ(ACHOICE(console, 2, 10, 6, 20, a), 2);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.text_at(3, 10, "two        "));
  EXPECT_TRUE(screen.inverse(3, 10)) << "the bar is in the enhanced colour";
  EXPECT_TRUE(screen.text_at(4, 10, "           ")) << "nothing after the number";
  EXPECT_EQ(ACHOICE(console, 0, 0, 5, 10, items({"", "x"})), 0) << "no item: 0 at once";
}

TEST_F(AchoiceTest, WithoutHandlerEscGivesZeroAndLettersJump) {
  // The c moves the bar from alpha past beta to charlie, and Enter returns its number, 3.
  keys().type("c\r");
  EXPECT_EQ(ACHOICE(console, 0, 0, 3, 10, items({"alpha", "beta", "charlie", "delta"})), 3);
  keys().type("\x1b");
  EXPECT_EQ(ACHOICE(console, 0, 0, 3, 10, items({"alpha", "beta"})), 0);
}

TEST_F(AchoiceTest, HandlerIsToldOfIdleOtherKeysAndTheEnds) {
  keys().press_scan(s::kUp);    // above the first item: mode 1
  keys().press_scan(s::kDown);  // the list moves itself
  keys().press_scan(s::kDown);  // below the last: mode 2
  keys().type("\r");            // mode 3, answered with 1
  // Up is refused at item 1, row 0; the first Down moves to b without a call; the second is
  // refused at item 2, row 1; Enter is passed on, and the answer 1 ends the list with item 2.
  const int result = ACHOICE(console, 5, 0, 9, 20, items({"a", "b"}), recording({2, 2, 1}));
  EXPECT_EQ(result, 2);
  // The keys were typed ahead, so the list was never idle.
  const std::vector<Call> expected = {{1, 1, 0, 5}, {2, 2, 1, 24}, {3, 2, 1, 13}};
  EXPECT_EQ(calls, expected);
}

TEST_F(AchoiceTest, HandlerAnswersEndTheList) {
  struct Case {
    int answer;
    int result;
  };
  const Case kCases[] = {{kAchoiceAbort, 0}, {kAchoiceSelect, 3}};
  for (const Case& c : kCases) {
    calls.clear();
    keys().press_scan(s::kCtrlPgDn);  // last item, by the list itself
    keys().press_scan(s::kHome);      // handled by the handler
    EXPECT_EQ(ACHOICE(console, 0, 0, 9, 20, items({"a", "b", "c"}), recording({c.answer})), c.result);
    // Ctrl+PgDn left the bar on item 3, row 2, and Home did not move it, since with a handler that
    // key is the handler's.
    EXPECT_EQ(calls.back(), (Call{3, 3, 2, 1}));
  }
}

TEST_F(AchoiceTest, PagingScrollsTheWindowAndTheBarRowIsWithinIt) {
  tables::Array a;
  for (int i = 1; i <= 10; ++i) a.push_back(Value::text("item " + std::to_string(i)));
  // Two pages of three take the bar from item 1 to 4 and then 7, with the window moving along, so
  // it stays in row 0.
  keys().press_scan(s::kPgDn);
  keys().press_scan(s::kPgDn);
  keys().press_scan(s::kCtrlHome);
  keys().type("x");
  ACHOICE(console, 0, 0, 2, 10, a, recording({0}));
  EXPECT_EQ(calls.back().mode, kAchoiceException);
  EXPECT_EQ(calls.back().item, 7) << "Ctrl+Home goes to the first item in the window";
  EXPECT_EQ(calls.back().row, 0);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(0, "item 7"));
  EXPECT_TRUE(screen.row_reads(2, "item 9"));
}

TEST_F(AchoiceTest, PagingDownNearTheEndKeepsTheLastWindowFull) {
  tables::Array a;
  for (int i = 1; i <= 10; ++i) a.push_back(Value::text("item " + std::to_string(i)));
  // The third page goes from item 7 to 10, but the window stops at item 8, the last start that
  // fills three rows, which puts the bar in row 2.
  for (int i = 0; i < 3; ++i) keys().press_scan(s::kPgDn);
  keys().type("x");
  ACHOICE(console, 0, 0, 2, 10, a, recording({0}));
  EXPECT_EQ(calls.back().item, 10);
  EXPECT_EQ(calls.back().row, 2);
  testing::ScreenView screen(*ctx);
  EXPECT_TRUE(screen.row_reads(0, "item 8"));
  EXPECT_TRUE(screen.row_reads(2, "item 10"));
}

TEST_F(AchoiceTest, IdleHandlerCanEndTheListBeforeAnyKey) {
  // No key is queued, so the list asks the handler before it would wait, and the answer picks the
  // first item.
  EXPECT_EQ(ACHOICE(console, 0, 0, 3, 10, items({"a", "b"}), recording({kAchoiceSelect})), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].mode, kAchoiceIdle);
}

}  // namespace
}  // namespace tarsel::screen
