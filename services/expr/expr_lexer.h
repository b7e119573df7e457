#pragma once
// Splits an expression text into tokens: names, text literals in single or
// double quotes, numbers, logical literals (.T. .F. .Y. .N.), operators
// (the dotted word operators .and. .or. .not. among them), parentheses and
// commas. Throws ExpressionError on a character that belongs to no token or
// an unclosed text literal.
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::tables {

enum class TokenKind { kName, kText, kNumber, kLogical, kOperator, kOpenParen, kCloseParen, kComma, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  // Name as written, literal text without quotes, number as written,
  // operator in lower case ("+", "<>", ".and.", "!"), "T" or "F".
  std::string text;
  std::size_t column = 0;  // 1-based position in the expression text
};

std::vector<Token> tokenize(std::string_view text);

}  // namespace tarsel::tables
