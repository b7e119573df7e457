#pragma once
// The compiled form of an expression: a flat array of nodes (children by
// index, so evaluation follows indices and allocates nothing for the tree),
// and the per-scope bindings of its names to field slots.
#include <string>
#include <string_view>
#include <vector>

#include "services/expr/expr_functions.h"
#include "services/tables/value.h"

namespace tarsel::tables {

enum class NodeKind {
  kLiteral,
  kName,
  kCall,
  kNot,
  kNegate,
  kAnd,
  kOr,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kContains,  // left $ right
  kEqual,
  kIdentical,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
};

struct Node {
  NodeKind kind = NodeKind::kLiteral;
  int left = -1;  // operand (unary operators use only this one)
  int right = -1;
  std::vector<int> args;  // call arguments
  Function function = Function::kChr;
  Value literal;          // literal value
  std::string name;       // name in upper case
  int name_index = -1;    // index into the bindings of the names
  int search_index = -1;  // a "$" whose right side is a join of fields
};

// "x $ f1+f2+..." and "x $ uppe(f1+f2+...)", where the joined parts are
// names or text literals: searched directly over the parts' bytes.
struct SearchShape {
  int node = -1;            // the "$" node
  bool upper_case = false;  // the join is wrapped in uppe()/upper()
  std::vector<int> parts;   // name or literal nodes in join order
};

// A part of a join, once bound: a field slot, or fixed text.
struct SearchPart {
  int slot = -1;
  std::string_view text;
};

struct SearchBinding {
  bool usable = false;  // every name part is a text field
  std::vector<SearchPart> parts;
};

struct ExpressionProgram {
  std::string text;
  std::vector<Node> nodes;
  int root = -1;
  std::vector<int> name_nodes;  // node of each distinct name binding
  std::vector<SearchShape> searches;

  // Bindings, renewed when the scope or its generation changes.
  mutable const void* bound_scope = nullptr;
  mutable unsigned bound_generation = 0;
  mutable std::vector<int> slots;  // per name: field slot, or -1 for memory
  mutable std::vector<SearchBinding> search_bindings;
  mutable std::vector<std::string_view> search_views;  // reused per test
};

}  // namespace tarsel::tables
