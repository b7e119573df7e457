/*
 * Scans an expression from left to right and returns its tokens in one vector. The run loop skips
 * blanks and tabs, then lets the first character choose which scanner takes over. Each scanner
 * starts with pos_ on that character and leaves it just past the token. Failures throw with a
 * 1-based column, and no partial list is returned.
 */
#include "services/expr/expr_lexer.h"

#include <cctype>

#include "services/expr/expr_expression.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

// The cast matters: passing a negative char to std::isalpha or std::isalnum is undefined
// behaviour.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void fail(std::string_view what, std::size_t column) {
  throw ExpressionError("syntax error: " + std::string(what) + " at column " + std::to_string(column));
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    for (;;) {
      while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
      if (pos_ >= text_.size()) break;
      tokens.push_back(next());
    }
    // The parser peeks without a bounds check and relies on this closing token. Its column is one
    // past the text, so "a +" reports an unexpected end at column 4.
    tokens.push_back(Token{TokenKind::kEnd, "", text_.size() + 1});
    return tokens;
  }

 private:
  Token next() {
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (is_name_start(c)) return name(start);
    // This test has to come before dotted(): ".5" is a number, while ".t." and ".and." start with
    // a point that no digit follows.
    if (is_digit(c) || (c == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])))
      return number(start);
    if (c == '\'' || c == '"') return quoted(start);
    if (c == '.') return dotted(start);
    return punctuation(start);
  }

  Token make(TokenKind kind, std::string text, std::size_t start) const {
    return Token{kind, std::move(text), start + 1};
  }

  Token name(std::size_t start) {
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    return make(TokenKind::kName, std::string(text_.substr(start, pos_ - start)), start);
  }

  Token number(std::size_t start) {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    // The point is taken only if a digit follows, so "1.and.x" splits into "1", ".and." and "x".
    if (pos_ < text_.size() && text_[pos_] == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
      ++pos_;
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    }
    return make(TokenKind::kNumber, std::string(text_.substr(start, pos_ - start)), start);
  }

  Token quoted(std::size_t start) {
    const char quote = text_[pos_++];
    // There is no escape: the first quote of the same kind ends the text, so 'say "hi"' keeps its
    // double quotes.
    const std::size_t end = text_.find(quote, pos_);
    if (end == std::string_view::npos) fail("unclosed text", start + 1);
    std::string value(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return make(TokenKind::kText, std::move(value), start);
  }

  Token dotted(std::size_t start) {
    const std::size_t end = text_.find('.', pos_ + 1);
    if (end == std::string_view::npos) fail("unexpected '.'", start + 1);
    // Both points belong to the word, and lower-casing it makes ".AND." and ".and." the same
    // token. Blanks inside are kept, so ". and ." is an unknown operator.
    const std::string word = util::lower_ascii(text_.substr(pos_, end + 1 - pos_));
    pos_ = end + 1;
    if (word == ".and." || word == ".or." || word == ".not.") return make(TokenKind::kOperator, word, start);
    if (word == ".t." || word == ".y.") return make(TokenKind::kLogical, "T", start);
    if (word == ".f." || word == ".n.") return make(TokenKind::kLogical, "F", start);
    fail("unknown operator " + word, start + 1);
  }

  Token punctuation(std::size_t start) {
    // Tried before the single characters, otherwise "<=" would come out as "<" and "=".
    static constexpr std::string_view kTwoChar[] = {"==", "<>", "!=", "<=", ">="};
    for (std::string_view op : kTwoChar) {
      if (text_.substr(pos_, 2) == op) {
        pos_ += 2;
        return make(TokenKind::kOperator, std::string(op), start);
      }
    }
    const char c = text_[pos_++];
    switch (c) {
      case '(':
        return make(TokenKind::kOpenParen, "(", start);
      case ')':
        return make(TokenKind::kCloseParen, ")", start);
      case ',':
        return make(TokenKind::kComma, ",", start);
      case '+':
      case '-':
      case '*':
      case '/':
      case '$':
      case '=':
      case '#':
      case '<':
      case '>':
      case '!':
        return make(TokenKind::kOperator, std::string(1, c), start);
      default:
        fail(std::string("unexpected character '") + c + "'", start + 1);
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

}  // namespace tarsel::tables
