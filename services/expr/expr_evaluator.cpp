/*
 * Evaluates a compiled expression against the current record of a scope by walking its tree of
 * nodes. Each entry point binds first: names become field slots, and each prepared search is
 * checked to see whether it can run directly on field bytes. The binding is stored in the program
 * and reused until the scope or its generation changes. Evaluator then recurses through value and
 * truth, which pass nodes to each other. Slots, search bindings and the view buffer belong to the
 * program, so all evaluations of one program share them.
 */
#include "services/expr/expr_evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "services/expr/expr_expression.h"
#include "services/expr/expr_search.h"
#include "services/expr/rare_bytes.h"

namespace tarsel::tables {
namespace {

// Being noreturn, it can stand as the last statement of functions that must return a value, such
// as order and add.
[[noreturn]] void type_error(std::string_view op) {
  throw ExpressionError("type mismatch in " + std::string(op));
}

// Decides for each prepared search whether its parts can be read in place. One part that is a
// memory value or a field of another type makes the search unusable, and contains then evaluates
// the right side in the ordinary way.
void bind_searches(const ExpressionProgram& p, Scope& scope) {
  p.search_bindings.assign(p.searches.size(), SearchBinding{});
  for (std::size_t s = 0; s < p.searches.size(); ++s) {
    SearchBinding& binding = p.search_bindings[s];
    binding.usable = true;
    for (int part : p.searches[s].parts) {
      const Node& n = p.nodes[static_cast<std::size_t>(part)];
      if (n.kind == NodeKind::kLiteral) {
        binding.parts.push_back(SearchPart{-1, n.literal.as_text()});
        continue;
      }
      const int slot = p.slots[static_cast<std::size_t>(n.name_index)];
      // The slot is tested first, so field_value is not asked for slot -1. The type is taken from
      // the current record's value.
      if (slot < 0 || !scope.field_value(slot).is_text()) {
        binding.usable = false;
        break;
      }
      binding.parts.push_back(SearchPart{slot, {}});
    }
  }
}

void bind(const ExpressionProgram& p, Scope& scope) {
  const unsigned generation = scope.binding_generation();
  // Binding is skipped for as long as the same scope reports the same generation, which spares the
  // name lookups on every record.
  if (p.bound_scope == &scope && p.bound_generation == generation && p.slots.size() == p.name_nodes.size())
    return;
  p.slots.clear();
  for (int node : p.name_nodes)
    p.slots.push_back(scope.field_slot(p.nodes[static_cast<std::size_t>(node)].name));
  // Needs the slots filled just above. Scope and generation are recorded last, so an exception on
  // the way does not mark this binding as done.
  bind_searches(p, scope);
  p.bound_scope = &scope;
  p.bound_generation = generation;
}

// Text comparison: with exactness off the left text is compared over the
// length of the right one; with it on, both without trailing blanks.
int compare_texts(std::string_view left, std::string_view right, bool exact) {
  if (exact) {
    const auto strip = [](std::string_view s) {
      const std::size_t end = s.find_last_not_of(' ');
      return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
    };
    return strip(left).compare(strip(right));
  }
  // The order of the operands matters: "Smith" = "Sm" holds, because only "Sm" is compared, but
  // "Sm" = "Smith" does not. An empty right text equals every left text.
  return left.substr(0, std::min(left.size(), right.size())).compare(right);
}

// Uses nothing but <, so it serves numbers, day numbers and logicals alike, with false before
// true.
template <typename T>
int compare_ordered(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool ordering_holds(NodeKind kind, int order) {
  switch (kind) {
    case NodeKind::kEqual:
      return order == 0;
    case NodeKind::kNotEqual:
      return order != 0;
    case NodeKind::kLess:
      return order < 0;
    case NodeKind::kGreater:
      return order > 0;
    case NodeKind::kLessEqual:
      return order <= 0;
    case NodeKind::kGreaterEqual:
      return order >= 0;
    default:
      return false;
  }
}

// The result takes the larger width and the larger number of decimals: widths 5 and 8 with
// decimals 2 and 0 give 8 and 2. The value itself is not rounded.
Number combine(const Number& a, const Number& b, double value) {
  return Number{value, std::max(a.width, b.width), std::max(a.decimals, b.decimals)};
}

// Limits the number before the cast, since converting a double outside the range of int is
// undefined. Fractions are dropped towards zero, so 2.9 gives 2 and -2.9 gives -2; infinities and
// NaN count as 0 days.
int whole_days(double d) {
  if (!std::isfinite(d)) return 0;
  return static_cast<int>(std::clamp(d, -1e8, 1e8));
}

// Short-lived: made for one evaluation, it keeps references to the program and the scope, and
// relies on bind having run for that pair.
class Evaluator {
 public:
  Evaluator(const ExpressionProgram& p, Scope& scope) : p_(p), scope_(scope) {}

  Value value(int index) {
    const Node& n = node(index);
    switch (n.kind) {
      case NodeKind::kLiteral:
        return n.literal;
      case NodeKind::kName:
        return name_value(n);
      case NodeKind::kCall:
        return call(n);
      case NodeKind::kNegate:
        return negate(value(n.left));
      case NodeKind::kAdd:
        return add(value(n.left), value(n.right));
      case NodeKind::kSubtract:
        return subtract(value(n.left), value(n.right));
      case NodeKind::kMultiply:
      case NodeKind::kDivide:
        return multiply(n.kind, value(n.left), value(n.right));
      // Comparisons and logical operators end up here and go to truth, whose own default case
      // comes back to value. A node kind listed in neither switch would bounce between the two
      // without end, so a new kind needs a case in one of them.
      default:
        return Value::logical(truth(index));
    }
  }

  bool truth(int index) {
    const Node& n = node(index);
    switch (n.kind) {
      case NodeKind::kNot:
        return !truth(n.left);
      case NodeKind::kAnd:
        // The right side is not evaluated when the left is false, so an error in it does not arise
        // then; kOr does the same when the left is true.
        return truth(n.left) && truth(n.right);
      case NodeKind::kOr:
        return truth(n.left) || truth(n.right);
      case NodeKind::kContains:
        return contains(n);
      case NodeKind::kIdentical:
      case NodeKind::kEqual:
      case NodeKind::kNotEqual:
      case NodeKind::kLess:
      case NodeKind::kGreater:
      case NodeKind::kLessEqual:
      case NodeKind::kGreaterEqual:
        return compare(n);
      default: {
        const Value v = value(index);
        if (!v.is_logical()) throw ExpressionError("expression is not logical");
        return v.as_logical();
      }
    }
  }

 private:
  const Node& node(int index) const { return p_.nodes[static_cast<std::size_t>(index)]; }

  int slot_of(const Node& n) const { return p_.slots[static_cast<std::size_t>(n.name_index)]; }

  const Value& memory_value(const Node& n) const {
    // as_const picks the read-only overload of memory().
    const Value* v = std::as_const(scope_).memory().find(n.name);
    if (!v) throw UndefinedIdentifier(n.name);
    return *v;
  }

  Value name_value(const Node& n) const {
    const int slot = slot_of(n);
    // A field hides a memory value of the same name.
    return slot >= 0 ? scope_.field_value(slot) : memory_value(n);
  }

  // A text operand without copying where it already exists as text: a
  // literal, a memory value, a text field's bytes. Anything else is
  // evaluated into `scratch`. Throws when the operand is not a text.
  std::string_view text(int index, Value& scratch, std::string_view op) {
    const Node& n = node(index);
    if (n.kind == NodeKind::kLiteral && n.literal.is_text()) return n.literal.as_text();
    if (n.kind == NodeKind::kName) {
      const int slot = slot_of(n);
      if (slot < 0) {
        const Value& v = memory_value(n);
        if (!v.is_text()) type_error(op);
        return v.as_text();
      }
    }
    // The returned view points into `scratch`, so the caller must keep that alive for as long as
    // it uses the view.
    scratch = value(index);
    if (!scratch.is_text()) type_error(op);
    return scratch.as_text();
  }

  // The needle is evaluated first in either case. A usable search then reads the fields in place;
  // otherwise the right side is built as one text and searched.
  bool contains(const Node& n) {
    Value left_scratch;
    const std::string_view needle = text(n.left, left_scratch, "$");
    if (n.search_index >= 0) {
      const SearchBinding& binding = p_.search_bindings[static_cast<std::size_t>(n.search_index)];
      if (binding.usable)
        return search_fields(binding, needle, p_.searches[static_cast<std::size_t>(n.search_index)]);
    }
    Value right_scratch;
    const std::string_view hay = text(n.right, right_scratch, "$");
    // std::string_view finds an empty text at position 0, so the empty needle is excluded
    // explicitly: it is contained in nothing.
    return !needle.empty() && hay.find(needle) != std::string_view::npos;
  }

  bool search_fields(const SearchBinding& binding, std::string_view needle, const SearchShape& shape) {
    // The buffer is kept in the program so that its memory is reused from record to record. The
    // views in it are rebuilt on each call.
    std::vector<std::string_view>& views = p_.search_views;
    views.clear();
    for (const SearchPart& part : binding.parts)
      views.push_back(part.slot >= 0 ? scope_.field_bytes(part.slot) : part.text);
    // Most records hold neither of the needle's rarest bytes: one quick
    // scan settles them, the exact search runs on the others.
    if (!RareBytes(needle, shape.upper_case).may_occur(views, scope_.stored_record())) return false;
    return occurs_in_join(needle, views, shape.upper_case);
  }

  bool compare(const Node& n) {
    const Value left = value(n.left);
    const Value right = value(n.right);
    // Operands of different types are an error, not merely unequal, and this goes for kIdentical
    // too.
    if (left.type() != right.type()) type_error("comparison");
    if (n.kind == NodeKind::kIdentical) {
      if (left.is_array()) type_error("comparison");
      // Uses the equality of Value itself, without the exactness switch that order passes on for
      // texts.
      return left == right;
    }
    return ordering_holds(n.kind, order(left, right));
  }

  int order(const Value& left, const Value& right) const {
    switch (left.type()) {
      case Value::Type::kText:
        return compare_texts(left.as_text(), right.as_text(), scope_.exact());
      case Value::Type::kNumber:
        return compare_ordered(left.as_double(), right.as_double());
      case Value::Type::kDate:
        return compare_ordered(left.as_date().julian(), right.as_date().julian());
      case Value::Type::kLogical:
        return compare_ordered(left.as_logical(), right.as_logical());
      case Value::Type::kArray:
        break;
    }
    type_error("comparison");
  }

  Value call(const Node& n) {
    // There is room for three arguments, so a call node must not carry more. They are evaluated
    // from left to right, and the function sees only as many as the node has.
    std::array<Value, 3> args;
    for (std::size_t i = 0; i < n.args.size(); ++i) args[i] = value(n.args[i]);
    return call_function(n.function, std::span<Value>(args.data(), n.args.size()), scope_);
  }

  static Value negate(const Value& v) {
    if (!v.is_number()) type_error("-");
    Number n = v.as_number();
    // Only the value changes sign; width and decimals stay as they were.
    n.value = -n.value;
    return Value::number(n);
  }

  static Value add(Value a, Value b) {
    if (a.is_text() && b.is_text()) {
      // Both operands come by value, so the left text grows in place, and a chain such as
      // name+vendor+phones keeps extending one string.
      a.as_text() += b.as_text();
      return a;
    }
    if (a.is_number() && b.is_number())
      return Value::number(combine(a.as_number(), b.as_number(), a.as_double() + b.as_double()));
    if (a.is_date() && b.is_number()) return Value::date(a.as_date().plus_days(whole_days(b.as_double())));
    if (a.is_number() && b.is_date()) return Value::date(b.as_date().plus_days(whole_days(a.as_double())));
    type_error("+");
  }

  // Unlike add, the order matters for dates: a date less a number is a date, a number less a date
  // is an error.
  static Value subtract(const Value& a, const Value& b) {
    if (a.is_number() && b.is_number())
      return Value::number(combine(a.as_number(), b.as_number(), a.as_double() - b.as_double()));
    if (a.is_date() && b.is_number()) return Value::date(a.as_date().plus_days(-whole_days(b.as_double())));
    // The difference in days, negative when `a` is the earlier date.
    if (a.is_date() && b.is_date()) return Value::number(a.as_date().julian() - b.as_date().julian(), 10, 0);
    type_error("-");
  }

  static Value multiply(NodeKind kind, const Value& a, const Value& b) {
    const char* op = kind == NodeKind::kMultiply ? "*" : "/";
    if (!a.is_number() || !b.is_number()) type_error(op);
    // Raised before dividing, so no infinity gets into a result.
    if (kind == NodeKind::kDivide && b.as_double() == 0) throw ExpressionError("division by zero");
    const double r =
        kind == NodeKind::kMultiply ? a.as_double() * b.as_double() : a.as_double() / b.as_double();
    return Value::number(combine(a.as_number(), b.as_number(), r));
  }

  const ExpressionProgram& p_;
  Scope& scope_;
};

// The needle of a search when every record gives the same one: a text
// literal, or a memory value that is a text.
std::optional<std::string> fixed_needle(const ExpressionProgram& p, const Scope& scope, const Node& n) {
  if (n.kind == NodeKind::kLiteral) return n.literal.is_text() ? std::optional(n.literal.as_text()) : std::nullopt;
  // A field can differ from record to record, so it gives no fixed needle. Reads the slots, so
  // bind must have run.
  if (n.kind != NodeKind::kName || p.slots[static_cast<std::size_t>(n.name_index)] >= 0) return std::nullopt;
  const Value* v = scope.memory().find(n.name);
  return v && v->is_text() ? std::optional(v->as_text()) : std::nullopt;
}

}  // namespace

// Hands the expression over as one plain search when its root is a usable search with a fixed
// needle. A search joined to another condition by kAnd or kOr does not qualify, because the root
// is then a different node.
std::optional<SoleSearch> sole_search_of(const ExpressionProgram& program, Scope& scope) {
  bind(program, scope);
  const Node& root = program.nodes[static_cast<std::size_t>(program.root)];
  if (root.kind != NodeKind::kContains || root.search_index < 0) return std::nullopt;
  const auto s = static_cast<std::size_t>(root.search_index);
  const SearchBinding& binding = program.search_bindings[s];
  if (!binding.usable) return std::nullopt;
  std::optional<std::string> needle =
      fixed_needle(program, std::as_const(scope), program.nodes[static_cast<std::size_t>(root.left)]);
  if (!needle) return std::nullopt;
  // Needle and literal parts are copied, so the result does not follow later changes to the memory
  // value.
  SoleSearch search{std::move(*needle), program.searches[s].upper_case, {}};
  for (const SearchPart& part : binding.parts)
    search.parts.push_back(SoleSearch::Part{part.slot, std::string(part.text)});
  return search;
}

Value evaluate_program(const ExpressionProgram& program, Scope& scope) {
  bind(program, scope);
  return Evaluator(program, scope).value(program.root);
}

// Throws ExpressionError when the expression gives something other than a logical.
bool test_program(const ExpressionProgram& program, Scope& scope) {
  bind(program, scope);
  return Evaluator(program, scope).truth(program.root);
}

}  // namespace tarsel::tables
