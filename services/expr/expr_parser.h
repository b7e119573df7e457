#pragma once
// Parses an expression text into its compiled program. Precedence, lowest
// first: .or.; .and.; .not. and !; the comparisons = == <> != # < > <= >= $;
// + and -; * and /; unary minus. Throws ExpressionError on a syntax error or
// an unknown function.
#include <memory>
#include <string_view>

#include "services/expr/expr_program.h"

namespace tarsel::tables {

std::unique_ptr<ExpressionProgram> parse_expression(std::string_view text);

}  // namespace tarsel::tables
