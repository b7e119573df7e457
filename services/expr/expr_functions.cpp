#include "services/expr/expr_functions.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "services/expr/expr_expression.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

constexpr FunctionInfo kFunctions[] = {
    {Function::kChr, "CHR", 1, 1},       {Function::kUpper, "UPPER", 1, 1},
    {Function::kTrim, "TRIM", 1, 1},     {Function::kRtrim, "RTRIM", 1, 1},
    {Function::kLtrim, "LTRIM", 1, 1},   {Function::kAlltrim, "ALLTRIM", 1, 1},
    {Function::kSubstr, "SUBSTR", 2, 3}, {Function::kLen, "LEN", 1, 1},
    {Function::kSpace, "SPACE", 1, 1},   {Function::kReplicate, "REPLICATE", 2, 2},
    {Function::kStr, "STR", 1, 3},       {Function::kDtoc, "DTOC", 1, 1},
    {Function::kDtos, "DTOS", 1, 1},     {Function::kType, "TYPE", 1, 1},
    {Function::kAt, "AT", 2, 2},         {Function::kVal, "VAL", 1, 1},
};

[[noreturn]] void type_error(std::string_view function) {
  throw ExpressionError("type mismatch in argument of " + std::string(function));
}

const std::string& text_arg(const Value& v, std::string_view function) {
  if (!v.is_text()) type_error(function);
  return v.as_text();
}

// A number used as a count or position: fractions dropped, kept within a
// range where later arithmetic cannot overflow.
long long count_arg(const Value& v, std::string_view function) {
  if (!v.is_number()) type_error(function);
  const double d = v.as_double();
  if (std::isnan(d)) return 0;
  if (d > 1e9) return 1'000'000'000;
  if (d < -1e9) return -1'000'000'000;
  return static_cast<long long>(d);
}

// The longest text SPACE and REPLICATE build: the most a text value holds
// in this runtime (and in a variable file). Without the bound an expression
// such as REPLICATE("ab", 1E9) would ask for gigabytes.
constexpr long long kMaxTextLength = 65'535;

[[noreturn]] void too_long(std::string_view function) {
  throw ExpressionError("text too long in " + std::string(function));
}

Date date_arg(const Value& v, std::string_view function) {
  if (!v.is_date()) type_error(function);
  return v.as_date();
}

// SUBSTR: start counts from 1; a negative start counts from the end; a
// start of 0 is taken as 1; a count of 0 or less gives an empty text.
Value substr(std::span<Value> args) {
  const std::string& s = text_arg(args[0], "SUBSTR");
  const long long size = static_cast<long long>(s.size());
  long long start = count_arg(args[1], "SUBSTR");
  if (start < 0)
    start = std::max(0LL, size + start);
  else if (start > 0)
    start -= 1;
  if (start >= size) return Value::text("");
  long long count = args.size() > 2 ? count_arg(args[2], "SUBSTR") : size - start;
  if (count <= 0) return Value::text("");
  return Value::text(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

Value str(std::span<Value> args) {
  if (!args[0].is_number()) type_error("STR");
  const Number& n = args[0].as_number();
  const int width = args.size() > 1 ? static_cast<int>(count_arg(args[1], "STR")) : n.width;
  const int decimals =
      args.size() > 2 ? static_cast<int>(count_arg(args[2], "STR")) : (args.size() > 1 ? 0 : n.decimals);
  return Value::text(format_number(n.value, std::min(width, 255), std::min(decimals, 100)));
}

Value val(std::span<Value> args) {
  const std::string s(util::trim_left(text_arg(args[0], "VAL")));
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  const std::string_view used(s.c_str(), static_cast<std::size_t>(end - s.c_str()));
  const std::size_t point = used.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(used.size() - point - 1);
  return Value::number(std::isfinite(d) ? d : 0, 10, decimals);
}

Value replicate(std::span<Value> args) {
  const std::string& s = text_arg(args[0], "REPLICATE");
  const long long n = count_arg(args[1], "REPLICATE");
  std::string out;
  if (n <= 0 || s.empty()) return Value::text(out);
  if (n > kMaxTextLength / static_cast<long long>(s.size())) too_long("REPLICATE");
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (long long i = 0; i < n; ++i) out += s;
  return Value::text(std::move(out));
}

Value at(std::span<Value> args) {
  const std::string& part = text_arg(args[0], "AT");
  const std::string& s = text_arg(args[1], "AT");
  const std::size_t pos = part.empty() ? std::string::npos : s.find(part);
  return Value::number(pos == std::string::npos ? 0.0 : static_cast<double>(pos + 1), 10, 0);
}

// How many TYPE texts may be evaluated inside each other: a text whose
// value calls TYPE on itself would otherwise recurse without end.
constexpr int kMaxTextsInEvaluation = 10;

// Counts one text in evaluation while it lives.
class TextInEvaluation {
 public:
  explicit TextInEvaluation(Scope& scope) : depth_(scope.texts_in_evaluation()) { ++depth_; }
  ~TextInEvaluation() { --depth_; }
  TextInEvaluation(const TextInEvaluation&) = delete;
  TextInEvaluation& operator=(const TextInEvaluation&) = delete;
  bool too_deep() const { return depth_ > kMaxTextsInEvaluation; }

 private:
  int& depth_;
};

// TYPE("name"): the type letter of what the text evaluates to, "U" when it
// names nothing or cannot be evaluated (also when TYPE texts nest too deep).
Value type_of(std::span<Value> args, Scope& scope) {
  const std::string& text = text_arg(args[0], "TYPE");
  const TextInEvaluation level(scope);
  if (level.too_deep()) return Value::text("U");
  try {
    const Expression e = Expression::compile(text);
    return Value::text(std::string(1, e.evaluate(scope).type_letter()));
  } catch (const ExpressionError&) {
  } catch (const UndefinedIdentifier&) {
  }
  return Value::text("U");
}

}  // namespace

std::optional<FunctionInfo> find_function(std::string_view name) {
  const std::string wanted = util::upper_ascii(name);
  for (const FunctionInfo& info : kFunctions) {
    const std::size_t shortest = std::min<std::size_t>(4, info.name.size());
    if (wanted.size() >= shortest && info.name.substr(0, wanted.size()) == wanted) return info;
  }
  return std::nullopt;
}

Value call_function(Function function, std::span<Value> args, Scope& scope) {
  switch (function) {
    case Function::kChr:
      return Value::text(std::string(1, static_cast<char>(count_arg(args[0], "CHR") & 0xFF)));
    case Function::kUpper:
      return Value::text(util::upper_ascii(text_arg(args[0], "UPPER")));
    case Function::kTrim:
    case Function::kRtrim:
      return Value::text(std::string(util::trim_right(text_arg(args[0], "TRIM"))));
    case Function::kLtrim:
      return Value::text(std::string(util::trim_left(text_arg(args[0], "LTRIM"))));
    case Function::kAlltrim:
      return Value::text(std::string(util::trim(text_arg(args[0], "ALLTRIM"))));
    case Function::kSubstr:
      return substr(args);
    case Function::kLen:
      if (args[0].is_array()) return Value::number(static_cast<double>(args[0].as_array().size()), 10, 0);
      return Value::number(static_cast<double>(text_arg(args[0], "LEN").size()), 10, 0);
    case Function::kSpace: {
      const long long n = count_arg(args[0], "SPACE");
      if (n > kMaxTextLength) too_long("SPACE");
      return Value::text(std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '));
    }
    case Function::kReplicate:
      return replicate(args);
    case Function::kStr:
      return str(args);
    case Function::kDtoc:
      return Value::text(date_arg(args[0], "DTOC").to_mmddyy());
    case Function::kDtos:
      return Value::text(date_arg(args[0], "DTOS").to_dbf());
    case Function::kType:
      return type_of(args, scope);
    case Function::kAt:
      return at(args);
    case Function::kVal:
      return val(args);
  }
  throw ExpressionError("unknown function");
}

}  // namespace tarsel::tables
