/*
 * Keeps a fixed-width text and a cursor for one field while keys change them, then turns the text
 * back into a value of the original's type. Each edit leaves the buffer's length as it was, since
 * a character put in or taken out is balanced at the end. Dates are edited in place instead, so
 * their separators never shift. read_fields loops on the same editor until the value is accepted.
 */
#include "services/screen/field_editor.h"

#include <cstdlib>

#include "services/screen/input_field.h"
#include "util/ascii.h"

namespace tarsel::screen {
namespace {

using Type = tables::Value::Type;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// An all-blank text counts as 0. Outer blanks are trimmed, and strtod must then consume the whole
// rest: " 12 " gives 12, while "1 2" or a lone "-" gives nullopt.
std::optional<double> parse_number(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0.0;
  std::size_t last = text.find_last_not_of(' ');
  const std::string t = text.substr(first, last - first + 1);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

FieldEditor::FieldEditor(const tables::Value& value, bool upper)
    : original_(value), buffer_(field_text(value)), upper_(upper) {}

bool FieldEditor::fixed(int pos) const { return original_.is_date() && (pos == 2 || pos == 5); }

bool FieldEditor::accepts(unsigned char ch) const {
  switch (original_.type()) {
    case Type::kDate:
      return is_digit(ch) || ch == ' ';
    case Type::kNumber:
      return is_digit(ch) || ch == ' ' || ch == '.' || ch == '-';
    case Type::kLogical:
      return std::string_view("YyNnTtFf").find(static_cast<char>(ch)) != std::string_view::npos;
    default:
      return ch >= 32;
  }
}

void FieldEditor::skip_fixed_forward() {
  while (pos_ < width() && fixed(pos_)) ++pos_;
}

FieldEditor::Typed FieldEditor::type(unsigned char ch) {
  if (!accepts(ch)) return Typed::kRejected;
  if (upper_ || original_.is_logical())
    ch = static_cast<unsigned char>(util::upper_ascii(static_cast<char>(ch)));
  skip_fixed_forward();
  if (pos_ >= width()) return Typed::kRejected;
  // Insert mode pushes the last character out of the field: X typed at the start of "AB  " gives
  // "XAB ". Dates overwrite even in insert mode.
  if (insert_ && !original_.is_date()) {
    buffer_.insert(buffer_.begin() + pos_, static_cast<char>(ch));
    buffer_.pop_back();
  } else {
    buffer_[static_cast<std::size_t>(pos_)] = static_cast<char>(ch);
  }
  const bool last = pos_ == width() - 1;
  ++pos_;
  skip_fixed_forward();
  if (last) {
    // The cursor stays inside the field because editing resumes here when the value is refused.
    pos_ = width() - 1;
    return Typed::kFilledLast;
  }
  return Typed::kStays;
}

void FieldEditor::backspace() {
  // Without this return, left() would not move and the character under the cursor would be erased.
  if (pos_ == 0) return;
  left();
  if (original_.is_date()) {
    buffer_[static_cast<std::size_t>(pos_)] = ' ';
  } else {
    buffer_.erase(buffer_.begin() + pos_);
    buffer_.push_back(' ');
  }
}

void FieldEditor::del() {
  if (pos_ >= width()) return;
  if (original_.is_date()) {
    if (!fixed(pos_)) buffer_[static_cast<std::size_t>(pos_)] = ' ';
    return;
  }
  buffer_.erase(buffer_.begin() + pos_);
  buffer_.push_back(' ');
}

void FieldEditor::left() {
  if (pos_ > 0) --pos_;
  while (pos_ > 0 && fixed(pos_)) --pos_;
}

void FieldEditor::right() {
  if (pos_ < width() - 1) ++pos_;
  while (pos_ < width() - 1 && fixed(pos_)) ++pos_;
}

void FieldEditor::home() { pos_ = 0; }

void FieldEditor::end() {
  const std::size_t last = buffer_.find_last_not_of(' ');
  // The cursor goes just after the last non-blank, or onto the last position when the field is
  // full.
  pos_ = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, width() - 1);
  while (pos_ > 0 && fixed(pos_)) --pos_;
}

void FieldEditor::clear_to_end() {
  for (int at = pos_; at < width(); ++at)
    if (!fixed(at)) buffer_[static_cast<std::size_t>(at)] = ' ';
}

void FieldEditor::restore() {
  // Insert mode is left as it was.
  buffer_ = field_text(original_);
  pos_ = 0;
}

std::optional<tables::Value> FieldEditor::value(int current_year) const {
  switch (original_.type()) {
    case Type::kText:
      return tables::Value::text(buffer_);
    case Type::kDate: {
      std::optional<tables::Date> d = tables::parse_mmddyy(buffer_, current_year);
      if (!d) return std::nullopt;
      return tables::Value::date(*d);
    }
    case Type::kNumber: {
      std::optional<double> v = parse_number(buffer_);
      if (!v) return std::nullopt;
      // The edited number keeps the original's width and decimals.
      const tables::Number& n = original_.as_number();
      return tables::Value::number(*v, n.width, n.decimals);
    }
    case Type::kLogical:
      // type() has already upper-cased the letter; a blanked field reads as false.
      return tables::Value::logical(buffer_[0] == 'Y' || buffer_[0] == 'T');
    case Type::kArray:
      break;
  }
  return original_;
}

}  // namespace tarsel::screen
