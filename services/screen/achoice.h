#pragma once
// The pick list ACHOICE(top, left, bottom, right, items, selectable, handler).
//
// The items are the texts of the array up to the first that is not a text
// or is empty; with none the result is 0 at once. One item per row of the
// window, the current one under a highlight bar (enhanced colour), items
// that cannot be selected in the unselected colour.
//
// With a handler, the list itself moves on Up, Down, PgUp, PgDn, Ctrl+PgUp
// (first item), Ctrl+PgDn (last item), Ctrl+Home and Ctrl+End (first and
// last item in the window); any other key calls the handler with mode 3.
// The handler is also called with mode 0 when no key is waiting, 1 when a
// move above the first item was tried, 2 when one below the last was tried;
// it gets the current item number (from 1) and the bar's row within the
// window (from 0), and answers 0 (end, result 0), 1 (end, result the
// current item) or 2 (go on).
//
// Without a handler, Enter selects the current item, Esc, Left and Right end
// with 0, Home and End go to the first and last item, and a letter moves to
// the next item that begins with it.
#include <functional>
#include <vector>

#include "services/screen/console.h"
#include "services/tables/value.h"

namespace tarsel::screen {

inline constexpr int kAchoiceIdle = 0, kAchoiceHitTop = 1, kAchoiceHitBottom = 2, kAchoiceException = 3;
inline constexpr int kAchoiceAbort = 0, kAchoiceSelect = 1, kAchoiceContinue = 2;

using AchoiceHandler = std::function<int(int mode, int item, int row)>;

struct AchoiceOptions {
  std::vector<bool> selectable;  // empty: every item can be selected
  AchoiceHandler handler;        // empty: the list handles every key itself
  int initial_item = 1;
  int initial_row = 0;
};

int ACHOICE(Console& console, int top, int left, int bottom, int right, const tables::Array& items,
            const AchoiceOptions& options = {});

}  // namespace tarsel::screen
