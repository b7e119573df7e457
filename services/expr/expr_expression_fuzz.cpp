// Fuzzes the expression compiler and evaluator: the input is an expression
// text, compiled and, when it compiles, evaluated and tested twice on a
// scope that holds catalogue-like fields of every type and memory values
// (the second evaluation uses the names already bound), once more with
// exact comparison on. Syntax and type errors and undefined names are the
// expected failures; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/expr/expr_expression.h"
#include "tests/support/fake_scope.h"

namespace {

using tarsel::tables::Value;

tarsel::testing::FakeScope catalogue_scope() {
  tarsel::testing::FakeScope scope;
  scope.set_field("NAME", Value::text("PKZIP 2.04g               "));
  scope.set_field("VENDOR", Value::text("  PKWARE Inc.  "));
  scope.set_field("CATNAME", Value::text(""));
  scope.set_field("RELDATE", Value::date(tarsel::tables::Date::from_ymd(1993, 2, 1).value()));
  scope.set_field("ADDDATE", Value::date(tarsel::tables::Date()));
  scope.set_field("DISKNUM", Value::number(12, 4, 0));
  scope.set_field("PRICE", Value::number(-47.5, 8, 2));
  scope.set_field("GOODADDRES", Value::logical(true));
  auto& memory = scope.memory();
  memory.set("DEFZIP", Value::text("C:\\ARCHIVES"));
  memory.set("COUNT", Value::number(1e300, 10, 0));
  memory.set("TODAY", Value::date(tarsel::tables::Date::from_ymd(2026, 12, 22).value()));
  memory.set("FLAG", Value::logical(false));
  memory.set("LIST", Value::array(3));
  return scope;
}

void run(const tarsel::tables::Expression& expression, tarsel::testing::FakeScope& scope) {
  try {
    (void)expression.evaluate(scope);
  } catch (const tarsel::tables::ExpressionError&) {
  } catch (const tarsel::tables::UndefinedIdentifier&) {
  }
  try {
    (void)expression.test(scope);
  } catch (const tarsel::tables::ExpressionError&) {
  } catch (const tarsel::tables::UndefinedIdentifier&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<tarsel::tables::Expression> expression;
  try {
    expression.emplace(tarsel::tables::Expression::compile(text));
  } catch (const tarsel::tables::ExpressionError&) {
    return 0;
  }
  tarsel::testing::FakeScope scope = catalogue_scope();
  run(*expression, scope);
  scope.set_exact(true);
  run(*expression, scope);
  return 0;
}
