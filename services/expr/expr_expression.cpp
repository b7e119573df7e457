/*
 * Hands compiling to the parser and evaluation to the evaluator, keeping just the owned program
 * between calls.
 */
#include "services/expr/expr_expression.h"

#include "services/expr/expr_evaluator.h"
#include "services/expr/expr_parser.h"

namespace tarsel::tables {

Expression::Expression(std::unique_ptr<ExpressionProgram> program) : program_(std::move(program)) {}
// Moving empties the source's program pointer, which the calls below dereference, so a moved-from
// expression must be assigned again before use.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
// Defaulted here, where the program type is complete, as deleting it requires.
Expression::~Expression() = default;

Expression Expression::compile(std::string_view text) { return Expression(parse_expression(text)); }

Value Expression::evaluate(Scope& scope) const { return evaluate_program(*program_, scope); }

bool Expression::test(Scope& scope) const { return test_program(*program_, scope); }

std::optional<SoleSearch> Expression::sole_search(Scope& scope) const { return sole_search_of(*program_, scope); }

const std::string& Expression::text() const { return program_->text; }

}  // namespace tarsel::tables
