/*
 * Checks expressions from text to result against a fake scope holding sample fields and memory
 * values. Most behaviour sits in one table, where a case states the text and either the value or
 * the kind of failure, and one loop compiles and evaluates it. The later tests cover what a single
 * row cannot show: size and nesting limits, names staying bound between evaluations, and changes
 * to the scope after compiling. Syntax errors must come from compiling and the other failures from
 * evaluating.
 */
#include "services/expr/expr_expression.h"

#include <gtest/gtest.h>

#include "tests/support/fake_scope.h"

namespace tarsel::tables {
namespace {

using testing::FakeScope;

// A catalogue-like record and a few memory values.
class ExpressionTest : public ::testing::Test {
 protected:
  // NAME and VENDOR are padded to ten characters, as fixed-width fields are, and cases depend on
  // those blanks: len(name) is 10, and the join holds four blanks between "WIDGET" and "ACME", so
  // 'T    A' is found while 'T A' is not. Changing a value or its padding changes expected results
  // throughout the table.
  ExpressionTest() {
    scope.set_field("NAME", Value::text("Widget    "));
    scope.set_field("VENDOR", Value::text("Acme Corp "));
    scope.set_field("TYPE", Value::text("ut"));
    scope.set_field("DISKNUM", Value::number(12, 3, 0));
    scope.set_field("FILESIZE", Value::number(0, 8, 0));
    scope.set_field("RELDATE", Value::date(*Date::from_ymd(1995, 3, 7)));
    scope.memory().set("TEXT", Value::text("WIDGET"));
    scope.memory().set("CHOICE", Value::text("R"));
    scope.memory().set("EMPTY", Value::text(""));
    scope.memory().set("DATABASE", Value::text("Tarsel"));
    scope.memory().set("COUNT", Value::number(3, 10, 0));
    // Declared without a value, FLAG reads as logical false; the cases flag, .not. flag and
    // type('flag') rely on that.
    scope.memory().declare_public("FLAG");
  }
  // The test framework builds a new fixture for each test, so fields, memory values or exactness
  // changed in one test do not reach another.
  FakeScope scope;
};

// Syntax and type errors are the same exception class, so they are told apart by the call that
// throws: compile() for the first, evaluate() for the second. Division by zero counts as a type
// error here.
enum class Outcome { kValue, kSyntaxError, kTypeError, kUndefined };

// The expected value is read for kValue alone; failing cases leave it as {}.
struct Case {
  const char* text;
  Outcome outcome;
  Value expected;
};

Value T(const char* s) { return Value::text(s); }
Value N(double d) { return Value::number(d); }
Value L(bool b) { return Value::logical(b); }

// Some rows pin a rule by its numbers. In -count+10 the minus takes COUNT alone, so -3+10 gives 7.
// RELDATE plus 30 runs from March 7 over the end of the month to April 6. substr('abcdef', -2)
// starts at 6-2=4, counted from zero, and gives "ef". str(disknum) has no width argument and takes
// the field's 3, giving " 12", while 12345 does not fit in 3 and becomes stars.
const Case kCases[] = {
    // Literals, names, joins.
    {"'single'", Outcome::kValue, T("single")},
    {"\"double 'inner'\"", Outcome::kValue, T("double 'inner'")},
    {"name", Outcome::kValue, T("Widget    ")},
    {"NaMe+vendor", Outcome::kValue, T("Widget    Acme Corp ")},
    {"text", Outcome::kValue, T("WIDGET")},
    {"type+name", Outcome::kValue, T("utWidget    ")},
    {"disknum+1", Outcome::kValue, N(13)},
    {"-count+10", Outcome::kValue, N(7)},
    {"2*3-1", Outcome::kValue, N(5)},
    {"dtoc(reldate+30)", Outcome::kValue, T("04/06/95")},
    {"reldate-reldate", Outcome::kValue, N(0)},
    {"flag", Outcome::kValue, L(false)},
    // Exactness off: the right-hand text decides the length compared.
    {"'ABC'='AB'", Outcome::kValue, L(true)},
    {"'AB'='ABC'", Outcome::kValue, L(false)},
    {"'ABC'=''", Outcome::kValue, L(true)},
    {"'ABC'<>'AB'", Outcome::kValue, L(false)},
    {"'AB'#'ABC'", Outcome::kValue, L(true)},
    {"'AB'!='AB'", Outcome::kValue, L(false)},
    {"'ABC'=='AB'", Outcome::kValue, L(false)},
    {"'AB'=='AB'", Outcome::kValue, L(true)},
    {"'OMNIBUS II'='OMNIBUS'", Outcome::kValue, L(true)},
    {"database='OMNIBUS'", Outcome::kValue, L(false)},
    {"'ABD'>'ABC'", Outcome::kValue, L(true)},
    {"'AB'<'ABC'", Outcome::kValue, L(true)},
    {"'ABC'>='AB'", Outcome::kValue, L(true)},
    // Numbers, dates, logicals.
    {"disknum<>0", Outcome::kValue, L(true)},
    {"filesize<>0", Outcome::kValue, L(false)},
    {"disknum>=12 .and. disknum<=12", Outcome::kValue, L(true)},
    {"reldate<reldate+1", Outcome::kValue, L(true)},
    {".t. = .T.", Outcome::kValue, L(true)},
    {".not. flag", Outcome::kValue, L(true)},
    {"!flag .and. !(1=2)", Outcome::kValue, L(true)},
    {".F. .or. .T. .and. .F.", Outcome::kValue, L(false)},
    // $: left occurs in right; an empty left occurs nowhere.
    {"choice$'1234567890HRD' .or.choice=chr(200)", Outcome::kValue, L(true)},
    {"'X'$'1234567890HRD' .or. 'X'=chr(200)", Outcome::kValue, L(false)},
    {"chr(200)$'123' .or. chr(200)=chr(200)", Outcome::kValue, L(true)},
    {"empty$'anything'", Outcome::kValue, L(false)},
    {"''$''", Outcome::kValue, L(false)},
    {"text$uppe(name+vendor)", Outcome::kValue, L(true)},
    {"'widget'$uppe(name)", Outcome::kValue, L(false)},
    {"'Acme'$name+vendor", Outcome::kValue, L(true)},
    {"'ACME'$name+vendor", Outcome::kValue, L(false)},
    {"'acme'$name+vendor", Outcome::kValue, L(false)},
    {"'T A'$uppe(name+'  '+vendor)", Outcome::kValue, L(false)},
    {"'T    A'$uppe(name+vendor)", Outcome::kValue, L(true)},
    // Functions; names match whole or from four letters on, in any case.
    {"uppe(name)", Outcome::kValue, T("WIDGET    ")},
    {"UPPER(type)", Outcome::kValue, T("UT")},
    {"Upp(name)", Outcome::kSyntaxError, {}},
    {"upperx(name)", Outcome::kSyntaxError, {}},
    {"trim(name)", Outcome::kValue, T("Widget")},
    {"rtrim('  a  ')", Outcome::kValue, T("  a")},
    {"ltrim('  a  ')", Outcome::kValue, T("a  ")},
    {"alltrim('  a  ')", Outcome::kValue, T("a")},
    {"library+uppe(type)", Outcome::kUndefined, {}},
    {"substr('abcdef', 2, 3)", Outcome::kValue, T("bcd")},
    {"subs('abcdef', 4)", Outcome::kValue, T("def")},
    {"substr('abcdef', 0, 2)", Outcome::kValue, T("ab")},
    {"substr('abcdef', -2)", Outcome::kValue, T("ef")},
    {"substr('abc', 9)", Outcome::kValue, T("")},
    {"substr('abc', 2, -1)", Outcome::kValue, T("")},
    {"len(name)", Outcome::kValue, N(10)},
    {"len('')", Outcome::kValue, N(0)},
    {"space(3)+'|'", Outcome::kValue, T("   |")},
    {"space(-1)", Outcome::kValue, T("")},
    {"replicate('ab', 3)", Outcome::kValue, T("ababab")},
    {"repl('ab', 0)", Outcome::kValue, T("")},
    {"replicate('ab', -2)", Outcome::kValue, T("")},
    {"str(disknum, 3)", Outcome::kValue, T(" 12")},
    {"str(3.14159, 6, 2)", Outcome::kValue, T("  3.14")},
    {"str(12345, 3)", Outcome::kValue, T("***")},
    {"str(disknum)", Outcome::kValue, T(" 12")},
    {"dtoc(reldate)", Outcome::kValue, T("03/07/95")},
    {"dtos(reldate)", Outcome::kValue, T("19950307")},
    {"type('flag')", Outcome::kValue, T("L")},
    {"type('name')", Outcome::kValue, T("C")},
    {"type('disknum')", Outcome::kValue, T("N")},
    {"type('reldate')", Outcome::kValue, T("D")},
    {"type('nosuch')", Outcome::kValue, T("U")},
    {"type('1+')", Outcome::kValue, T("U")},
    {"at('dg', name)", Outcome::kValue, N(3)},
    {"at('zz', name)", Outcome::kValue, N(0)},
    {"at('', name)", Outcome::kValue, N(0)},
    {"val(' 12.50')+1", Outcome::kValue, N(13.5)},
    {"val('abc')", Outcome::kValue, N(0)},
    {"chr(65)+chr(66)", Outcome::kValue, T("AB")},
    // Failures.
    {"nosuch", Outcome::kUndefined, {}},
    {"text$uppe(nosuch)", Outcome::kUndefined, {}},
    {"name+1", Outcome::kTypeError, {}},
    {"disknum=''", Outcome::kTypeError, {}},
    {"-name", Outcome::kTypeError, {}},
    {"uppe(disknum)", Outcome::kTypeError, {}},
    {"1/0", Outcome::kTypeError, {}},
    {"'unclosed", Outcome::kSyntaxError, {}},
    {"(1+2", Outcome::kSyntaxError, {}},
    {"1 2", Outcome::kSyntaxError, {}},
    {"", Outcome::kSyntaxError, {}},
    {"a @ b", Outcome::kSyntaxError, {}},
    {"trim()", Outcome::kSyntaxError, {}},
    {"nofunction(1)", Outcome::kSyntaxError, {}},
    {"1 .xor. 2", Outcome::kSyntaxError, {}},
};

// All cases share one scope, so a row must not depend on an earlier one having changed it. The
// trace adds the expression text to a failure message, since the assertion lines are the same for
// every row.
TEST_F(ExpressionTest, CasesEvaluateAsListed) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    if (c.outcome == Outcome::kSyntaxError) {
      EXPECT_THROW(Expression::compile(c.text), ExpressionError);
      continue;
    }
    // Compiled outside any expectation: a row listed as a type error or undefined name must still
    // be valid syntax, and an exception here fails the test.
    const Expression e = Expression::compile(c.text);
    switch (c.outcome) {
      case Outcome::kValue: {
        const Value v = e.evaluate(scope);
        EXPECT_EQ(v.type(), c.expected.type());
        // The text is read for the message only after is_text(), because the value may be of
        // another type.
        EXPECT_TRUE(v == c.expected) << (v.is_text() ? "got '" + v.as_text() + "'" : std::string());
        break;
      }
      case Outcome::kTypeError:
        EXPECT_THROW(e.evaluate(scope), ExpressionError);
        break;
      case Outcome::kUndefined:
        EXPECT_THROW(e.evaluate(scope), UndefinedIdentifier);
        break;
      // Never reached, as these rows were dealt with before the switch; the label keeps the switch
      // complete for the enum.
      case Outcome::kSyntaxError:
        break;
    }
  }
}

// SPACE and REPLICATE once built whatever length they were asked for:
// REPLICATE("-", 1E18) ran for minutes, REPLICATE("ab", 1E9) took gigabytes.
TEST_F(ExpressionTest, TextLongerThanTheRuntimeHoldsIsAnErrorNotAGiantAllocation) {
  // Stands for "must fail"; no text can have this length, so it cannot clash with a real
  // expectation.
  constexpr std::size_t kError = SIZE_MAX;
  // The rows sit on both sides of the 65535 limit. Two characters repeated 32767 times make 65534
  // and pass; one more copy would make 65536. Huge counts are first cut to 1000000000, still far
  // over the limit, so the length is refused before any multiplication can overflow. An empty text
  // repeated any number of times stays empty and is accepted.
  const struct {
    const char* text;
    std::size_t length;
  } kLengthCases[] = {
      {"space(65535)", 65535},
      {"space(65536)", kError},
      {"space(999999999999999999)", kError},
      {"replicate('ab', 32767)", 65534},
      {"replicate('ab', 32768)", kError},
      {"replicate('-', 2444444444444444446)", kError},
      {"replicate('', 999999999999999999)", 0},
  };
  for (const auto& c : kLengthCases) {
    SCOPED_TRACE(c.text);
    // Even the oversized calls compile, since the length is checked only when the function runs.
    const Expression e = Expression::compile(c.text);
    if (c.length == kError)
      EXPECT_THROW(e.evaluate(scope), ExpressionError);
    else
      EXPECT_EQ(e.evaluate(scope).as_text().size(), c.length);
  }
}

// Brackets nested a few thousand deep overflowed the parser's stack.
TEST_F(ExpressionTest, DeepNestingIsASyntaxErrorNotAStackOverflow) {
  // Puts depth copies of open before a 1 and as many of close after it: depth 2 with brackets
  // gives "((1))". A null close leaves the tail out, for prefix operators such as the minus sign.
  const auto nested = [](int depth, const char* open, const char* close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; close && i < depth; ++i) text += close;
    return text;
  };
  // A chain of additions has no brackets, yet each one makes the tree a level deeper, so it must
  // meet the limit as well.
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  for (const std::string& deep : {nested(5000, "(", ")"), nested(5000, "len(str(", "))"),
                                  nested(5000, "-", nullptr), nested(5000, ".not. ", nullptr), chain})
    EXPECT_THROW(Expression::compile(deep), ExpressionError) << deep.substr(0, 20);
  // Moderate nesting must keep working, so these are evaluated as well as compiled; twenty
  // len(str( pairs already make forty calls inside each other.
  for (const std::string& fine :
       {nested(50, "(", ")"), nested(20, "len(str(", "))"), nested(50, "-", nullptr)})
    EXPECT_NO_THROW(Expression::compile(fine).evaluate(scope)) << fine.substr(0, 20);
}

// TYPE(X), with X holding the text "TYPE(X)", compiled and evaluated that
// text again and again until the stack overflowed.
TEST_F(ExpressionTest, TypeOfATextThatCallsTypeAgainStopsAtTheNestingLimit) {
  // TYPE evaluates the text its argument holds, so X leads back to itself. The eleventh level
  // exceeds the limit of ten and answers "U" without compiling; that is a text, so the levels
  // outside it report "C".
  scope.memory().set("X", T("TYPE(X)"));
  scope.memory().set("PING", T("type(pong)+'!'"));
  scope.memory().set("PONG", T("type(ping)"));
  scope.memory().set("TWICE", T("type(name)"));
  // The call at the bottom of a tree as deep as the parser allows, at every level.
  std::string deep = "type(deep)";
  // Joins group from the left, so the TYPE call ends up below all 990 of them. Each nested
  // evaluation then descends the whole tree before it reaches the next call, which makes this the
  // heaviest use of the stack.
  for (int i = 0; i < 990; ++i) deep += "+'x'";
  scope.memory().set("DEEP", Value::text(deep));
  // Shows that DEEP itself is within the parser's limit. If it were refused, type(deep) would give
  // "U" below, and the cause would be hard to see.
  EXPECT_NO_THROW(Expression::compile(deep));
  struct Nested {
    const char* text;
    const char* want;
  } const kNested[] = {
      {"type(x)", "C"},      // the innermost call cannot be evaluated: "U", a text, so "C" outside
      {"type(ping)", "C"},   // two names calling each other
      {"type(twice)", "C"},  // a few levels are fine: TWICE gives "C", a text
      {"type('type(twice)')", "C"},
      {"type(deep)", "C"},
  };
  for (const Nested& n : kNested) EXPECT_EQ(Expression::compile(n.text).evaluate(scope), T(n.want)) << n.text;
}

// NAME exists, so the failure must come from the second operand, and the name is reported in upper
// case although it was written in lower case.
TEST_F(ExpressionTest, UndefinedIdentifierNamesTheName) {
  const Expression e = Expression::compile("name+missing");
  try {
    e.evaluate(scope);
    // Without this line the test would pass when nothing is thrown.
    FAIL() << "no failure";
  } catch (const UndefinedIdentifier& u) {
    EXPECT_EQ(u.name(), "MISSING");
    EXPECT_STREQ(u.what(), "undefined identifier MISSING");
  }
}

// The memory value is set after the field, so the result shows that the kind of name decides, not
// which was stored last.
TEST_F(ExpressionTest, FieldWinsOverMemoryValueOfTheSameName) {
  scope.memory().set("NAME", Value::text("memory"));
  EXPECT_EQ(Expression::compile("name").evaluate(scope).as_text(), "Widget    ");
}

TEST_F(ExpressionTest, NamesAreBoundOncePerGeneration) {
  const Expression e = Expression::compile("text$uppe(name+vendor) .or. name='X' .or. type='Y'");
  e.test(scope);
  // The first test() does the binding, so the count is taken after it and must stay the same
  // through the hundred repeats.
  const int after_first = scope.slot_lookups();
  for (int i = 0; i < 100; ++i) e.test(scope);
  EXPECT_EQ(scope.slot_lookups(), after_first);
  // TEXT is a memory value but still costs one lookup, to learn that it is no field. TYPE is
  // counted although the first operand is already true, because names are bound before evaluation
  // starts.
  EXPECT_EQ(after_first, 4);  // TEXT, NAME, VENDOR, TYPE: each name once
}

// The same compiled expression first reads TEXT from memory and then from the new field, so a
// binding kept from the old generation would show up as "WIDGET" again.
TEST_F(ExpressionTest, NewGenerationRebindsNames) {
  const Expression e = Expression::compile("text");
  EXPECT_EQ(e.evaluate(scope).as_text(), "WIDGET");
  scope.set_field("TEXT", Value::text("field"));  // a new field: new generation
  EXPECT_EQ(e.evaluate(scope).as_text(), "field");
  scope.clear_fields();
  EXPECT_THROW(Expression::compile("name").evaluate(scope), UndefinedIdentifier);
}

TEST_F(ExpressionTest, MemoryValueChangesAreSeenWithoutRecompiling) {
  const Expression e = Expression::compile("text$uppe(name+vendor)");
  EXPECT_TRUE(e.test(scope));
  scope.memory().set("TEXT", Value::text("NOTHING LIKE IT"));
  EXPECT_FALSE(e.test(scope));
  // An empty text on the left of $ is found nowhere, so the result is false, unlike = with an
  // empty text on its right, which holds.
  scope.memory().set("TEXT", Value::text(""));
  EXPECT_FALSE(e.test(scope));
}

TEST_F(ExpressionTest, JoinSearchFallsBackWhenAPartIsNotText) {
  // A number in the join is a type error, as it is when the join is built.
  EXPECT_THROW(Expression::compile("'1'$name+disknum").test(scope), ExpressionError);
  // Here the number is the value searched for and no join is involved; it is refused rather than
  // turned into digits.
  EXPECT_THROW(Expression::compile("disknum$name").test(scope), ExpressionError);
}

// The first check is true in the table above, where exactness is off. NAME holds "Widget" and four
// blanks, which are dropped before comparing with =, while == still counts the single blank in
// 'Widget '.
TEST_F(ExpressionTest, ExactOnComparesWithoutTrailingBlanks) {
  scope.set_exact(true);
  EXPECT_FALSE(Expression::compile("'ABC'='AB'").test(scope));
  EXPECT_TRUE(Expression::compile("name='Widget'").test(scope));
  EXPECT_FALSE(Expression::compile("'Widget'=='Widget '").test(scope));
}

// The same expression evaluates without failure in the table; only test() insists on a logical
// value, and it does not convert a text into one.
TEST_F(ExpressionTest, TestOfANonLogicalResultFails) {
  EXPECT_THROW(Expression::compile("name").test(scope), ExpressionError);
}

// The abbreviated, lower-case function name must come back as written, not as the full name it was
// matched to.
TEST_F(ExpressionTest, KeepsItsText) { EXPECT_EQ(Expression::compile("uppe(name)").text(), "uppe(name)"); }

}  // namespace
}  // namespace tarsel::tables
