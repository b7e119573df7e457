/*
 * Shows a table as a grid of records and columns and moves a highlighted cell over it by key. run
 * alternates draw and handle; handle moves the column, then the record, and settle then repairs
 * the page and finds the highlighted row again. The place in the table is kept as record numbers,
 * because walk, page_from and the drawing all move the database's own position. When the table has
 * records, run puts the database on the highlighted one at the end.
 */
#include "services/screen/dbedit.h"

#include <algorithm>
#include <cstdint>

#include "services/screen/key_codes.h"
#include "services/expr/expr_expression.h"

namespace tarsel::screen {
namespace {

constexpr unsigned char kVertical = 179, kHorizontal = 196, kCross = 197;

struct Column {
  tables::Expression expression;
  std::string heading;
  int width = 1;
  bool numeric = false;  // numbers stand right-aligned, and so do their headings
};

// The width of a value as say_text shows it: 8 for a date as mm/dd/yy, 1 for T or F.
int shown_width(const tables::Value& v) {
  switch (v.type()) {
    case tables::Value::Type::kText:
      return static_cast<int>(v.as_text().size());
    case tables::Value::Type::kNumber:
      return v.as_number().width;
    case tables::Value::Type::kDate:
      return 8;
    default:
      return 1;
  }
}

std::string fitted(std::string text, int width) {
  text.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return text;
}

class Browse {
 public:
  Browse(Console& console, tables::Database& db, int top, int left, int bottom, int right,
         std::vector<Column> columns)
      : console_(console),
        db_(db),
        top_(top),
        left_(left),
        right_(right),
        height_(std::max(1, bottom - top - 1)),
        columns_(std::move(columns)) {}

  void run();

 private:
  using Recno = std::uint32_t;
  struct Walk {
    Recno reached;
    long made;
  };
  // Moves from `from` by up to n records in the active order.
  Walk walk(Recno from, long n);
  std::vector<Recno> page() { return page_from(first_); }
  std::vector<Recno> page_from(Recno first);
  void settle();
  void measure();
  int visible_last_column() const;
  void draw();
  void draw_row(int screen_row, const Recno* rec);
  bool handle(int code);
  void move_column(int code);
  void keep_column_in_view();
  void move_record(int code);

  Console& console_;
  tables::Database& db_;
  int top_, left_, right_, height_;
  std::vector<Column> columns_;
  bool empty_ = false;
  Recno first_ = 0, current_ = 0;
  int row_ = 0;
  int column_ = 0, first_column_ = 0;
};

// Steps one record at a time so that `made` counts the records really passed, and `reached` stays
// at the last real one when an end stops the walk. In record number order, from 98 of 100 with n =
// 5 it gives 100 and 2. The database may be left past the end, so callers use `reached`.
Browse::Walk Browse::walk(Recno from, long n) {
  db_.go_to(from);
  Walk w{from, 0};
  const long step = n > 0 ? 1 : -1;
  while (w.made != n) {
    db_.skip(step);
    if (db_.eof() || db_.bof()) break;
    w.reached = db_.recno();
    w.made += step;
  }
  return w;
}

std::vector<Browse::Recno> Browse::page_from(Recno first) {
  std::vector<Recno> recs;
  if (empty_) return recs;
  db_.go_to(first);
  while (!db_.eof() && static_cast<int>(recs.size()) < height_) {
    recs.push_back(db_.recno());
    db_.skip(1);
  }
  return recs;
}

// Keeps the page full where the table allows it and finds the highlighted row in it.
void Browse::settle() {
  std::vector<Recno> recs = page();
  // A short page is filled from above by walking back from its last record. With 10 rows and a
  // page of 95 to 100, nine steps back from 100 give 91, so 91 to 100 are shown. In a table with
  // fewer records than rows the walk stops at the first.
  if (!recs.empty() && static_cast<int>(recs.size()) < height_) {
    first_ = walk(recs.back(), -(height_ - 1)).reached;
    recs = page();
  }
  auto at = std::find(recs.begin(), recs.end(), current_);
  if (at == recs.end()) {
    first_ = current_;
    row_ = 0;
  } else {
    row_ = static_cast<int>(at - recs.begin());
  }
}

void Browse::measure() {
  for (Column& c : columns_) c.width = std::max(1, static_cast<int>(c.heading.size()));
  if (empty_) return;
  // Widths come from the heading and this one record, and run measures once before the first draw,
  // so columns keep their width while scrolling and longer texts in other records are cut.
  db_.go_to(current_);
  for (Column& c : columns_) {
    const tables::Value v = db_.evaluate(c.expression);
    c.width = std::max(c.width, shown_width(v));
    c.numeric = v.is_number();
  }
}

// Three cells separate columns: blank, line, blank. A further column counts only when it fits
// whole: in a window from 0 to 19 with widths 8, 5 and 10, the columns start at 0, 11 and 19, and
// the third would end at 28, so the second is the last. The first shown column counts even when it
// is too wide.
int Browse::visible_last_column() const {
  int col = left_;
  int last = first_column_;
  for (int i = first_column_; i < static_cast<int>(columns_.size()); ++i) {
    if (i > first_column_ && col + columns_[static_cast<std::size_t>(i)].width > right_ + 1) break;
    last = i;
    col += columns_[static_cast<std::size_t>(i)].width + 3;
  }
  return last;
}

void Browse::draw_row(int screen_row, const Recno* rec) {
  const int width = right_ - left_ + 1;
  std::string line(static_cast<std::size_t>(width), ' ');
  console_.say(screen_row, left_, line);
  if (rec) db_.go_to(*rec);
  int col = left_;
  const int last = visible_last_column();
  for (int i = first_column_; i <= last; ++i) {
    const Column& c = columns_[static_cast<std::size_t>(i)];
    const std::string cell = fitted(rec ? say_text(db_.evaluate(c.expression)) : std::string(), c.width);
    const bool highlighted = rec && *rec == current_ && i == column_;
    // Only a first column wider than the window is cut by this, since further ones fit whole.
    const int room = right_ + 1 - col;
    console_.say_in(screen_row, col, cell.substr(0, static_cast<std::size_t>(std::max(room, 0))),
                    highlighted ? console_.colors().enhanced : console_.colors().standard);
    col += c.width;
    if (i < last && col + 1 <= right_) console_.say(screen_row, col + 1, std::string(1, char(kVertical)));
    col += 3;
  }
}

void Browse::draw() {
  const int width = right_ - left_ + 1;
  std::string headings(static_cast<std::size_t>(width), ' ');
  std::string rule(static_cast<std::size_t>(width), char(kHorizontal));
  int col = 0;
  const int last = visible_last_column();
  for (int i = first_column_; i <= last; ++i) {
    const Column& c = columns_[static_cast<std::size_t>(i)];
    std::string h = fitted(c.heading, c.width);
    if (c.numeric && static_cast<int>(c.heading.size()) < c.width)
      h = std::string(static_cast<std::size_t>(c.width) - c.heading.size(), ' ') + c.heading;
    for (int k = 0; k < c.width && col + k < width; ++k) headings[static_cast<std::size_t>(col + k)] = h[k];
    col += c.width;
    if (i < last && col + 1 < width) {
      headings[static_cast<std::size_t>(col + 1)] = char(kVertical);
      rule[static_cast<std::size_t>(col + 1)] = char(kCross);
    }
    col += 3;
  }
  console_.say(top_, left_, headings);
  console_.say(top_ + 1, left_, rule);
  const std::vector<Recno> recs = page();
  for (int r = 0; r < height_; ++r)
    draw_row(top_ + 2 + r, r < static_cast<int>(recs.size()) ? &recs[static_cast<std::size_t>(r)] : nullptr);
  console_.set_cursor(top_ + 2 + row_, left_);
}

// False when the key ends the browse.
bool Browse::handle(int code) {
  if (code == key::kEnter || code == key::kEsc) return false;
  move_column(code);
  keep_column_in_view();
  // Without records the columns can still be moved over, but the record keys have nothing to go
  // to.
  if (empty_) return true;
  move_record(code);
  settle();
  return true;
}

// The column keys: the current column, and the first one shown.
void Browse::move_column(int code) {
  const int columns = static_cast<int>(columns_.size());
  switch (code) {
    case key::kLeft:
      column_ = std::max(0, column_ - 1);
      break;
    case key::kRight:
      column_ = std::min(columns - 1, column_ + 1);
      break;
    case key::kHome:
      column_ = first_column_;
      break;
    case key::kEnd:
      column_ = visible_last_column();
      break;
    case key::kCtrlHome:
      column_ = 0;
      break;
    case key::kCtrlEnd:
      column_ = columns - 1;
      break;
    case key::kCtrlLeft:
      first_column_ = std::max(0, first_column_ - 1);
      column_ = std::max(column_ - 1, 0);
      break;
    case key::kCtrlRight:
      first_column_ = std::min(columns - 1, first_column_ + 1);
      column_ = std::min(columns - 1, column_ + 1);
      break;
    default:
      break;
  }
}

// The first column shown follows the current one; the current one is never
// left of it.
void Browse::keep_column_in_view() {
  // The loop that follows ends because visible_last_column does not return less than
  // first_column_, so it stops at the latest when first_column_ reaches column_.
  if (column_ < first_column_) first_column_ = column_;
  while (column_ > visible_last_column()) ++first_column_;
  if (column_ < first_column_) column_ = first_column_;
}

// The record keys: the current record, and the first one shown.
void Browse::move_record(int code) {
  switch (code) {
    case key::kDown: {
      const Walk w = walk(current_, 1);
      if (w.made == 1) {
        current_ = w.reached;
        // row_ is still the row found by the last settle; from the bottom row the page moves on by
        // one record.
        if (row_ == height_ - 1) first_ = walk(first_, 1).reached;
      }
      break;
    }
    case key::kUp: {
      const Walk w = walk(current_, -1);
      if (w.made == -1) {
        current_ = w.reached;
        if (row_ == 0) first_ = current_;
      }
      break;
    }
    case key::kPgDn:
    case key::kPgUp: {
      const long n = code == key::kPgDn ? height_ : -height_;
      const Walk w = walk(current_, n);
      current_ = w.reached;
      // The page moves by the count the current record managed, which keeps the row where it can.
      // With 10 rows, PgUp from record 5 on a page starting at 3 makes 4 steps back to 1, and the
      // page start walks back to 1 as well.
      first_ = walk(first_, w.made).reached;
      break;
    }
    case key::kCtrlPgUp:
      db_.go_top();
      first_ = current_ = db_.recno();
      break;
    case key::kCtrlPgDn:
      db_.go_bottom();
      current_ = db_.recno();
      first_ = walk(current_, -(height_ - 1)).reached;
      break;
    default:
      break;
  }
}

void Browse::run() {
  // Past the end there is no record to start from, so the browse begins at the top; still being at
  // the end after that means there are no records to show.
  if (db_.eof()) db_.go_top();
  empty_ = db_.eof();
  current_ = first_ = empty_ ? 0 : db_.recno();
  measure();
  if (!empty_) settle();
  for (;;) {
    draw();
    if (!handle(console_.keyboard().wait_key())) break;
  }
  if (!empty_) db_.go_to(current_);
}

}  // namespace

void DBEDIT(Console& console, tables::Database& db, int top, int left, int bottom, int right,
            const std::vector<std::string>& columns, const std::vector<std::string>& headings) {
  std::vector<Column> compiled;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string heading = i < headings.size() ? headings[i] : columns[i];
    compiled.push_back(Column{tables::Expression::compile(columns[i]), heading, 1});
  }
  // Headings, rule and one record need three rows, so bottom - top must be at least 2.
  if (compiled.empty() || bottom - top < 2 || right < left) return;
  Browse browse(console, db, top, left, bottom, right, std::move(compiled));
  browse.run();
}

}  // namespace tarsel::screen
