#pragma once
// Evaluates a compiled program against a scope, binding its names first
// when the scope or its binding generation has changed.
#include <optional>

#include "services/expr/expr_program.h"
#include "services/expr/sole_search.h"
#include "services/tables/scope.h"

namespace tarsel::tables {

Value evaluate_program(const ExpressionProgram& program, Scope& scope);
bool test_program(const ExpressionProgram& program, Scope& scope);
// The program as one search (see sole_search.h), bound to `scope`.
std::optional<SoleSearch> sole_search_of(const ExpressionProgram& program, Scope& scope);

}  // namespace tarsel::tables
