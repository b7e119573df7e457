#pragma once
// Expressions given as text (index keys, filters, input checks): compiled
// once into a tree, then evaluated against a Scope as often as needed.
//
//   Expression e = Expression::compile("text$uppe(name+vendor)");  // may throw ExpressionError
//   bool admitted = e.test(scope);   // may throw UndefinedIdentifier / ExpressionError
//   Value key = e.evaluate(scope);
//
// Failures are exceptions:
// - ExpressionError: a syntax error found by compile() (also an unknown
//   function name), or a type error found while evaluating (joining a text
//   and a number, a filter that does not give a logical value). what() is a
//   short description.
// - UndefinedIdentifier: a name that is neither a field of the current work
//   area nor a memory value. what() is "undefined identifier NAME" (the name
//   in upper case), name() the name alone; the table services turn it into
//   the program-ending failure.
//
// Names are bound to field slots once per Scope::binding_generation() (and
// per Scope object); a name that is not a field is looked up among the
// memory values at each evaluation, as memory values come and go.
//
// Text comparison with exactness off (the only setting this system uses):
// "=", "<>", "#", "!=" and the orderings compare the left text over the
// length of the right one, so "ABC" = "AB" holds and "AB" = "ABC" does not;
// an empty right text equals everything. With exactness on, both texts are
// compared with their trailing blanks removed. "==" always compares the
// whole texts byte for byte.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/expr/sole_search.h"
#include "services/tables/scope.h"
#include "services/tables/value.h"

namespace tarsel::tables {

class ExpressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UndefinedIdentifier : public std::runtime_error {
 public:
  explicit UndefinedIdentifier(std::string name)
      : std::runtime_error("undefined identifier " + name), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

struct ExpressionProgram;  // the compiled tree and its bindings (expr_program.h)

class Expression {
 public:
  // Throws ExpressionError when the text is not a valid expression.
  static Expression compile(std::string_view text);

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression();

  Value evaluate(Scope& scope) const;
  // The logical result, for filters and checks; a result that is not
  // logical is an ExpressionError.
  bool test(Scope& scope) const;

  // The search this expression is, bound to `scope` (which stands on a
  // record of its table); nothing when it is anything else, or when its
  // test could fail or its text depend on the record.
  std::optional<SoleSearch> sole_search(Scope& scope) const;

  // The text it was compiled from, as given.
  const std::string& text() const;

 private:
  explicit Expression(std::unique_ptr<ExpressionProgram> program);
  std::unique_ptr<ExpressionProgram> program_;
};

}  // namespace tarsel::tables
