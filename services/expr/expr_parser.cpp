/*
 * Recursive descent over the token list, with one method for each precedence level, from parse_or
 * down to parse_primary. Each method returns the index of the node it built, and children are
 * appended to the program before their parent. Two limits guard the stack: one on the parser's own
 * recursion, one on the depth of the finished tree. Once the tree is complete, a second pass marks
 * the "$" nodes whose right side can be searched part by part.
 */
#include "services/expr/expr_parser.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "services/expr/expr_expression.h"
#include "services/expr/expr_lexer.h"
#include "util/ascii.h"

namespace tarsel::tables {
namespace {

struct BinaryOperator {
  std::string_view token;
  NodeKind kind;
};

// All comparisons share one level and group from the left, so a < b = c means (a < b) = c.
constexpr BinaryOperator kComparisons[] = {
    {"=", NodeKind::kEqual},     {"==", NodeKind::kIdentical}, {"<>", NodeKind::kNotEqual},
    {"!=", NodeKind::kNotEqual}, {"#", NodeKind::kNotEqual},   {"<", NodeKind::kLess},
    {">", NodeKind::kGreater},   {"<=", NodeKind::kLessEqual}, {">=", NodeKind::kGreaterEqual},
    {"$", NodeKind::kContains},
};
constexpr BinaryOperator kAdditive[] = {{"+", NodeKind::kAdd}, {"-", NodeKind::kSubtract}};
constexpr BinaryOperator kMultiplicative[] = {{"*", NodeKind::kMultiply}, {"/", NodeKind::kDivide}};

// How deep an expression may nest (brackets, unary operators, call
// arguments) and how deep its tree may grow (a chain a+b+c+... counts each
// operator): parsing and evaluating recurse that deep, so without a bound a
// long enough text would overflow the stack. Expressions in use nest a few
// levels.
constexpr int kMaxNesting = 100;
constexpr int kMaxTreeDepth = 1000;

// The count of decimals is taken from the spelling, so "12.50" keeps 2 although its value equals
// 12.5; a number without a point gets 0.
Value number_literal(const std::string& digits) {
  const std::size_t point = digits.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point - 1);
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return Value::number(value, 10, decimals);
}

class Parser {
 public:
  Parser(std::string_view text, ExpressionProgram& program) : tokens_(tokenize(text)), program_(program) {}

  void run() {
    program_.root = parse_or();
    // parse_or stops at the first token it can't use. Without this check "a b" would be accepted
    // as just "a".
    if (peek().kind != TokenKind::kEnd) fail("unexpected '" + peek().text + "'");
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  bool at_operator(std::string_view op) const {
    return peek().kind == TokenKind::kOperator && peek().text == op;
  }
  // The column is that of the token at pos_ at the time of the call, so a ')' missing at the end
  // of the text is reported one past its last character.
  [[noreturn]] void fail(const std::string& what) const {
    throw ExpressionError("syntax error: " + what + " at column " + std::to_string(peek().column));
  }
  void expect(TokenKind kind, std::string_view what) {
    if (peek().kind != kind) fail("expected " + std::string(what));
    ++pos_;
  }

  // Counts one level of nesting while it lives.
  class Nesting {
   public:
    explicit Nesting(Parser& parser) : parser_(parser) {
      // The outermost parse_or already takes one level, so 99 pairs of brackets around a name pass
      // and the 100th pair fails. When this throws, the destructor doesn't run and the count stays
      // raised, but the exception ends the whole parse.
      if (++parser_.nesting_ > kMaxNesting) parser_.fail("expression nested too deeply");
    }
    ~Nesting() { --parser_.nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& parser_;
  };

  int depth_of(int node) const { return node < 0 ? 0 : depths_[static_cast<std::size_t>(node)]; }

  // Children must be added first, since their depths are looked up here; depths_ and
  // program_.nodes grow together and share indices. In a+b+c the names have depth 1, a+b has 2 and
  // the whole has 3. Such chains are built in a loop and never raise nesting_, so only this limit
  // stops them: 1000 names pass, 1001 fail.
  int add(Node node) {
    int depth = std::max(depth_of(node.left), depth_of(node.right));
    for (int arg : node.args) depth = std::max(depth, depth_of(arg));
    if (depth + 1 > kMaxTreeDepth) fail("expression nested too deeply");
    depths_.push_back(depth + 1);
    program_.nodes.push_back(std::move(node));
    return static_cast<int>(program_.nodes.size() - 1);
  }
  int binary(NodeKind kind, int left, int right) {
    Node n;
    n.kind = kind;
    n.left = left;
    n.right = right;
    return add(std::move(n));
  }

  // Also the entry point for bracketed expressions and call arguments, so the level counted here
  // covers both.
  int parse_or() {
    const Nesting nesting(*this);
    int left = parse_and();
    while (at_operator(".or.")) {
      ++pos_;
      left = binary(NodeKind::kOr, left, parse_and());
    }
    return left;
  }

  int parse_and() {
    int left = parse_not();
    while (at_operator(".and.")) {
      ++pos_;
      left = binary(NodeKind::kAnd, left, parse_not());
    }
    return left;
  }

  int parse_not() {
    if (at_operator(".not.") || at_operator("!")) {
      const Nesting nesting(*this);
      ++pos_;
      // The operand is another parse_not or a whole comparison, so "! a = b" negates the result of
      // a = b. The right child stays -1, which depth_of counts as 0.
      return binary(NodeKind::kNot, parse_not(), -1);
    }
    return parse_binary_level(kComparisons, &Parser::parse_additive);
  }

  int parse_additive() { return parse_binary_level(kAdditive, &Parser::parse_multiplicative); }
  int parse_multiplicative() { return parse_binary_level(kMultiplicative, &Parser::parse_unary); }

  template <std::size_t N>
  int parse_binary_level(const BinaryOperator (&ops)[N], int (Parser::*operand)()) {
    // Operators of one level group from the left: 10-4-3 becomes (10-4)-3. Tokens are compared
    // whole, so "<" can't match "<=" and the order of a table doesn't matter.
    int left = (this->*operand)();
    for (;;) {
      const BinaryOperator* found = nullptr;
      for (const BinaryOperator& op : ops)
        if (at_operator(op.token)) found = &op;
      if (!found) return left;
      ++pos_;
      left = binary(found->kind, left, (this->*operand)());
    }
  }

  int parse_unary() {
    if (at_operator("-")) {
      const Nesting nesting(*this);
      ++pos_;
      // The sign binds tighter than * and /, so -a*b is (-a)*b.
      return binary(NodeKind::kNegate, parse_unary(), -1);
    }
    if (at_operator("+")) {
      const Nesting nesting(*this);
      ++pos_;
      // A leading plus leaves no node in the tree, but it still recurses and so counts as nesting.
      return parse_unary();
    }
    return parse_primary();
  }

  int parse_primary() {
    const Token token = peek();
    Node n;
    switch (token.kind) {
      case TokenKind::kNumber:
        ++pos_;
        n.literal = number_literal(token.text);
        return add(std::move(n));
      case TokenKind::kText:
        ++pos_;
        n.literal = Value::text(token.text);
        return add(std::move(n));
      case TokenKind::kLogical:
        ++pos_;
        n.literal = Value::logical(token.text == "T");
        return add(std::move(n));
      case TokenKind::kName:
        ++pos_;
        // Only a bracket after the name makes it a call, so a plain "len" is looked up as a name
        // even though a function may be called that.
        return peek().kind == TokenKind::kOpenParen ? call(token) : name(token);
      case TokenKind::kOpenParen: {
        ++pos_;
        const int inner = parse_or();
        expect(TokenKind::kCloseParen, "')'");
        // Brackets leave no node of their own; they only shape the tree.
        return inner;
      }
      case TokenKind::kEnd:
        fail("unexpected end");
      default:
        fail("unexpected '" + token.text + "'");
    }
  }

  int name(const Token& token) {
    Node n;
    n.kind = NodeKind::kName;
    n.name = util::upper_ascii(token.text);
    // Repeated names share one binding: in "a + A" both nodes get name_index 0 and name_nodes
    // gains one entry. The size is read before the entry is appended, so name_nodes[name_index] is
    // the first node with that name.
    auto [it, inserted] = name_indices_.try_emplace(n.name, static_cast<int>(program_.name_nodes.size()));
    n.name_index = it->second;
    const int index = add(std::move(n));
    if (inserted) program_.name_nodes.push_back(index);
    return index;
  }

  int call(const Token& token) {
    const std::optional<FunctionInfo> info = find_function(token.text);
    if (!info) fail("undefined function " + util::upper_ascii(token.text));
    expect(TokenKind::kOpenParen, "'('");
    Node n;
    n.kind = NodeKind::kCall;
    n.function = info->function;
    // Empty brackets give zero arguments and leave the verdict to the count check below. After a
    // comma an argument is required, so "f(a,)" fails in parse_or.
    if (peek().kind != TokenKind::kCloseParen) {
      n.args.push_back(parse_or());
      while (peek().kind == TokenKind::kComma) {
        ++pos_;
        n.args.push_back(parse_or());
      }
    }
    expect(TokenKind::kCloseParen, "')'");
    const int count = static_cast<int>(n.args.size());
    // call_function takes the count as already checked, so the limits have to be enforced here.
    if (count < info->min_args || count > info->max_args)
      throw ExpressionError("wrong number of arguments to " + std::string(info->name));
    return add(std::move(n));
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  ExpressionProgram& program_;
  std::map<std::string, int, std::less<>> name_indices_;
  std::vector<int> depths_;  // tree depth of each node, by node index
  int nesting_ = 0;
};

// Collects the leaves of a join a+b+c; false when a leaf is neither a name
// nor a text literal.
bool collect_join(const ExpressionProgram& p, int node, std::vector<int>& parts) {
  const Node& n = p.nodes[static_cast<std::size_t>(node)];
  // Going left before right keeps the parts in text order, and a+(b+c) gives the same a, b, c as
  // a+b+c. On false, parts may be half filled and the caller drops it.
  if (n.kind == NodeKind::kAdd) return collect_join(p, n.left, parts) && collect_join(p, n.right, parts);
  if (n.kind == NodeKind::kName || (n.kind == NodeKind::kLiteral && n.literal.is_text())) {
    parts.push_back(node);
    return true;
  }
  return false;
}

// A single name or text counts as a join of one part, so "x $ f" qualifies too. The left side may
// be anything. A "$" that doesn't qualify keeps search_index -1.
void find_search_shapes(ExpressionProgram& p) {
  for (std::size_t i = 0; i < p.nodes.size(); ++i) {
    if (p.nodes[i].kind != NodeKind::kContains) continue;
    SearchShape shape;
    shape.node = static_cast<int>(i);
    int join = p.nodes[i].right;
    const Node& right = p.nodes[static_cast<std::size_t>(join)];
    if (right.kind == NodeKind::kCall && right.function == Function::kUpper) {
      shape.upper_case = true;
      join = right.args[0];
    }
    if (!collect_join(p, join, shape.parts)) continue;
    p.nodes[i].search_index = static_cast<int>(p.searches.size());
    p.searches.push_back(std::move(shape));
  }
}

}  // namespace

std::unique_ptr<ExpressionProgram> parse_expression(std::string_view text) {
  auto program = std::make_unique<ExpressionProgram>();
  program->text = std::string(text);
  Parser(text, *program).run();
  // Needs the finished node array, because it follows child indices and stores positions in
  // searches.
  find_search_shapes(*program);
  return program;
}

}  // namespace tarsel::tables
