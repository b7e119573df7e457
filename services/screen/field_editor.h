#pragma once
// The editing of one input field: a buffer at the field's full width and a
// cursor in it. Characters overwrite (or insert, after Ins), Backspace,
// Del, Left, Right, Home, End; Ctrl+Y clears from the cursor to the end of
// the field, Ctrl+U brings back the value the field had. Date fields keep their slashes in place and
// take digits and blanks only; number fields take digits, blanks, the point
// and the minus sign; logical fields take Y N T F.
#include <optional>
#include <string>

#include "services/tables/value.h"

namespace tarsel::screen {

class FieldEditor {
 public:
  FieldEditor(const tables::Value& value, bool upper);

  enum class Typed { kRejected, kStays, kFilledLast };
  // Types one character; kFilledLast when it went into the last position.
  Typed type(unsigned char ch);
  void backspace();
  void del();
  void left();
  void right();
  void home();
  void end();
  void clear_to_end();
  void restore();
  void toggle_insert() { insert_ = !insert_; }

  const std::string& text() const { return buffer_; }
  int cursor() const { return pos_; }
  // The edited value; nullopt when the text cannot stand for a value of the
  // field's type (an impossible date).
  std::optional<tables::Value> value(int current_year) const;

 private:
  bool fixed(int pos) const;  // a position the user cannot type into (a date's slashes)
  bool accepts(unsigned char ch) const;
  void skip_fixed_forward();
  int width() const { return static_cast<int>(buffer_.size()); }

  tables::Value original_;
  std::string buffer_;
  int pos_ = 0;
  bool insert_ = false;
  bool upper_;
};

}  // namespace tarsel::screen
