#pragma once
// The one value type of the runtime: text (bytes in code page 437), number
// (with the display width and decimals it carries), date (blank allowed),
// logical, and array. Fields, memory values and expression results are all
// Values.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/tables/date.h"

namespace tarsel::tables {

struct Number {
  double value = 0;
  int width = 10;    // display width, as STR() and the screen show it
  int decimals = 0;  // digits after the point
  bool operator==(const Number& o) const { return value == o.value; }
};

class Value;
using Array = std::vector<Value>;

class Value {
 public:
  enum class Type { kLogical, kText, kNumber, kDate, kArray };

  Value() : v_(false) {}
  static Value logical(bool b) { return Value(Storage(b)); }
  static Value text(std::string s) { return Value(Storage(std::move(s))); }
  static Value number(double v, int width = 10, int decimals = 0) {
    return Value(Storage(Number{v, width, decimals}));
  }
  static Value number(Number n) { return Value(Storage(n)); }
  static Value date(Date d) { return Value(Storage(d)); }
  static Value array(std::size_t n) { return Value(Storage(std::make_shared<Array>(n))); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_logical() const { return type() == Type::kLogical; }
  bool is_text() const { return type() == Type::kText; }
  bool is_number() const { return type() == Type::kNumber; }
  bool is_date() const { return type() == Type::kDate; }
  bool is_array() const { return type() == Type::kArray; }
  // The type letter that TYPE() and the variable files use: L C N D A.
  char type_letter() const;

  bool as_logical() const { return std::get<bool>(v_); }
  const std::string& as_text() const { return std::get<std::string>(v_); }
  std::string& as_text() { return std::get<std::string>(v_); }
  const Number& as_number() const { return std::get<Number>(v_); }
  double as_double() const { return std::get<Number>(v_).value; }
  Date as_date() const { return std::get<Date>(v_); }
  // Arrays are shared by reference, as they are in the runtime the
  // application was written for: a copy of the value names the same array.
  Array& as_array() const { return *std::get<std::shared_ptr<Array>>(v_); }

  bool operator==(const Value& o) const;

 private:
  using Storage = std::variant<bool, std::string, Number, Date, std::shared_ptr<Array>>;
  explicit Value(Storage s) : v_(std::move(s)) {}
  Storage v_;
};

// Upper case for the letters a to z only; every other byte stays as it is, so
// index keys and searches agree whatever the machine's locale.

// STR(n, width, decimals): right-aligned, rounded; asterisks fill the width
// when the number does not fit.
std::string format_number(double value, int width, int decimals);

}  // namespace tarsel::tables
