/*
 * Shows a list of items in a screen rectangle and lets the keyboard move a bar over it until an
 * item is picked or the list is given up. The answer is the item's number from 1, or 0. ACHOICE()
 * gathers the texts; PickList::run() then repeats drawing, waiting for a key and acting on it. A
 * key goes to own_key() first, and what that leaves goes to key_without_handler() or, when the
 * caller gave a handler, to that through answer(). The bar and the window's top item are kept from
 * 0 and adjusted together, so the bar stays in view.
 */
#include "services/screen/achoice.h"

#include <algorithm>
#include <string>

#include "services/screen/key_codes.h"
#include "util/ascii.h"

namespace tarsel::screen {
namespace {

// The first non-blank character of an item, in upper case.
char first_letter(const std::string& item) {
  // An item of blanks gives a blank, which no typed letter can match, as the search takes only
  // codes above 32.
  const std::size_t at = item.find_first_not_of(' ');
  return at == std::string::npos ? ' ' : util::upper_ascii(item[at]);
}

class PickList {
 public:
  PickList(Console& console, int top, int left, int bottom, int right, std::vector<std::string> items,
           const AchoiceOptions& options)
      : console_(console),
        top_(top),
        left_(left),
        height_(std::max(1, bottom - top + 1)),
        width_(std::max(1, right - left + 1)),
        items_(std::move(items)),
        options_(options) {
    // Needs at least one item: with none, the upper bound would be -1, below the lower one, which
    // std::clamp does not allow.
    current_ = std::clamp(options.initial_item - 1, 0, count() - 1);
    first_ = std::clamp(current_ - options.initial_row, 0, std::max(0, count() - 1));
    keep_in_window();
  }

  int run();

 private:
  int count() const { return static_cast<int>(items_.size()); }
  bool selectable(int i) const {
    // An empty list makes every item selectable; in one that is too short, the items past its end
    // are not.
    return options_.selectable.empty() || (static_cast<std::size_t>(i) < options_.selectable.size() &&
                                           options_.selectable[static_cast<std::size_t>(i)]);
  }
  int bar_row() const { return current_ - first_; }
  void keep_in_window() {
    // Scrolls just far enough to show the bar: with 5 rows, first_ 0 and current_ 7, first_
    // becomes 3 and the bar stands on the last row.
    if (current_ < first_) first_ = current_;
    if (current_ >= first_ + height_) first_ = current_ - height_ + 1;
    first_ = std::clamp(first_, 0, std::max(0, count() - 1));
  }
  void draw();
  // Moves the bar; returns the handler mode 1 or 2 when the move ran into an end, else -1.
  int move(int delta);
  std::optional<int> own_key(int code);
  std::optional<int> key_without_handler(int code);
  std::optional<int> answer(int mode);

  Console& console_;
  int top_, left_, height_, width_;
  std::vector<std::string> items_;
  const AchoiceOptions& options_;
  int current_ = 0, first_ = 0;
};

void PickList::draw() {
  for (int r = 0; r < height_; ++r) {
    const int i = first_ + r;
    std::string shown = i < count() ? items_[static_cast<std::size_t>(i)] : std::string();
    // Pads short items and cuts long ones, so that a row overwrites whatever was shown there
    // before.
    shown.resize(static_cast<std::size_t>(width_), ' ');
    std::uint8_t attr = console_.colors().standard;
    // The bar's colour comes first, so an unselectable item under the bar still shows where the
    // bar is.
    if (i == current_)
      attr = console_.colors().enhanced;
    else if (i < count() && !selectable(i))
      attr = console_.colors().unselected;
    console_.say_in(top_ + r, left_, shown, attr);
  }
  console_.set_cursor(top_ + bar_row(), left_);
}

int PickList::move(int delta) {
  if (delta < 0 && current_ == 0) return kAchoiceHitTop;
  if (delta > 0 && current_ == count() - 1) return kAchoiceHitBottom;
  const int target = std::clamp(current_ + delta, 0, count() - 1);
  // With 20 items, 5 rows, first_ 0 and current_ 2, a page down gives current_ 7 and first_ 5, so
  // the bar keeps its row. From first_ 15 and current_ 17 the bar goes to 19 and the window stays.
  if (delta == -height_ || delta == height_) {
    // A page scrolls the window with the bar, but never past the last full
    // window of items.
    first_ = std::clamp(first_ + target - current_, 0, std::max(0, count() - height_));
  }
  current_ = target;
  keep_in_window();
  return -1;
}

// Keys the list moves on by itself; nullopt for the keys it does not handle.
std::optional<int> PickList::own_key(int code) {
  switch (code) {
    case key::kUp:
      return move(-1);
    case key::kDown:
      return move(1);
    case key::kPgUp:
      return move(-height_);
    case key::kPgDn:
      return move(height_);
    case key::kCtrlPgUp:
      current_ = 0;
      break;
    case key::kCtrlPgDn:
      current_ = count() - 1;
      break;
    case key::kCtrlHome:
      current_ = first_;
      break;
    case key::kCtrlEnd:
      current_ = std::min(first_ + height_ - 1, count() - 1);
      break;
    default:
      return std::nullopt;
  }
  keep_in_window();
  return -1;
}

std::optional<int> PickList::answer(int mode) {
  // The handler gets the item's number from 1 but the row from 0. Results other than abort and
  // select keep the list running.
  const int result = options_.handler(mode, current_ + 1, bar_row());
  if (result == kAchoiceAbort) return 0;
  if (result == kAchoiceSelect) return current_ + 1;
  return std::nullopt;
}

std::optional<int> PickList::key_without_handler(int code) {
  switch (code) {
    case key::kEnter:
      // Enter on an unselectable item does nothing, and the loop goes on.
      if (selectable(current_)) return current_ + 1;
      return std::nullopt;
    case key::kEsc:
    case key::kLeft:
    case key::kRight:
      return 0;
    case key::kHome:
      current_ = 0;
      break;
    case key::kEnd:
      current_ = count() - 1;
      break;
    default:
      if (code > 32 && code < 256) {
        const char wanted = util::upper_ascii(static_cast<char>(code));
        // Starts after the bar, wraps round and tries the bar's own item last, so repeating a
        // letter walks through its matches. With 4 items and the bar at 2, the order is 3, 0, 1,
        // 2.
        for (int step = 1; step <= count(); ++step) {
          const int i = (current_ + step) % count();
          if (first_letter(items_[static_cast<std::size_t>(i)]) == wanted) {
            current_ = i;
            break;
          }
        }
      }
      break;
  }
  keep_in_window();
  return std::nullopt;
}

int PickList::run() {
  bool idle_told = false;
  for (;;) {
    draw();
    // The handler hears of idleness once per pause; without idle_told it would be called over and
    // over until a key came. The next key clears the flag.
    if (options_.handler && !idle_told && !console_.keyboard().key_waiting()) {
      idle_told = true;
      if (std::optional<int> done = answer(kAchoiceIdle)) return *done;
      continue;
    }
    const int code = console_.keyboard().wait_key();
    idle_told = false;
    if (!options_.handler) {
      // Running into an end of the list means nothing without a handler, so the mode in hit is
      // dropped.
      if (std::optional<int> hit = own_key(code)) continue;
      if (std::optional<int> done = key_without_handler(code)) return *done;
      continue;
    }
    std::optional<int> hit = own_key(code);
    // A plain move gives -1 and is not reported. Hitting an end passes its own mode, and a key the
    // list does not know, Enter and Esc included, goes to the handler as an exception.
    const int mode = hit ? *hit : kAchoiceException;
    if (mode < 0) continue;
    if (std::optional<int> done = answer(mode)) return *done;
  }
}

}  // namespace

int ACHOICE(Console& console, int top, int left, int bottom, int right, const tables::Array& items,
            const AchoiceOptions& options) {
  std::vector<std::string> texts;
  for (const tables::Value& v : items) {
    // The list ends at the first empty or non-text element, even if texts follow, so an item's
    // number is also its position in the array.
    if (!v.is_text() || v.as_text().empty()) break;
    texts.push_back(v.as_text());
  }
  if (texts.empty()) return 0;
  PickList list(console, top, left, bottom, right, std::move(texts), options);
  return list.run();
}

}  // namespace tarsel::screen
