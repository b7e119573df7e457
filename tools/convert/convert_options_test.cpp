/*
 * Pins down parse_options from both sides: command lines that must be accepted, with the option
 * values they give, and command lines that must be refused, with the reason given. Both tests go
 * through one helper that empties the error text first, so a message seen after a call comes from
 * that call. No table is opened; the names given are plain strings.
 */
#include "tools/convert/convert_options.h"

#include <gtest/gtest.h>

namespace tarsel::convert {
namespace {

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
  error.clear();
  return parse_options(args, error);
}

TEST(ConvertOptions, ValuesOfTheNewOptions) {
  std::string error;
  // An empty --null is a valid value, unlike the empty --where refused in the next test.
  const auto o = parse({"T.DBF", "--csv", "--fields", "b,A", "--where", "X <> 0", "--delimiter", "tab", "--bom",
                        "--null", "", "--output", "out.csv"},
                       error);
  ASSERT_TRUE(o) << error;
  // The list keeps the order and the letter case typed; b and A are neither sorted nor folded.
  EXPECT_EQ(o->fields, (std::vector<std::string>{"b", "A"}));
  EXPECT_EQ(o->where, "X <> 0");
  EXPECT_EQ(o->delimiter, '\t');
  EXPECT_TRUE(o->bom);
  EXPECT_EQ(o->output, "out.csv");
  const auto schema = parse({"T.DBF", "--schema"}, error);
  ASSERT_TRUE(schema) << error;
  EXPECT_EQ(schema->form, Form::kSchemaText);
  const auto json_schema = parse({"T.DBF", "--jsonl", "--schema"}, error);
  ASSERT_TRUE(json_schema) << error;
  // With --jsonl the form alone does not show that a schema is wanted, so the flag is tested too.
  EXPECT_EQ(json_schema->form, Form::kJsonLines);
  EXPECT_TRUE(json_schema->schema);
  // The table name may come after the options.
  const auto sqlite = parse({"--sqlite", "x.db", "T.DBF"}, error);
  ASSERT_TRUE(sqlite) << error;
  EXPECT_EQ(sqlite->database, "x.db");
}

TEST(ConvertOptions, CommandLinesRefusedWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    std::string_view error;
  };
  // Each text is only a part of the message expected, so the wording around it may change without
  // breaking the test.
  const Case kCases[] = {
      {{"T.DBF", "--csv", "--delimiter", "\""}, "--delimiter needs one ASCII character"},
      {{"T.DBF", "--csv", "--delimiter", ";;"}, "--delimiter needs one ASCII character"},
      {{"T.DBF", "--csv", "--fields", "A,,B"}, "--fields needs field names separated by commas"},
      {{"T.DBF", "--csv", "--fields"}, "--fields needs a list of field names"},
      {{"T.DBF", "--csv", "--where", ""}, "--where needs an expression"},
      {{"T.DBF", "--jsonl", "--bom"}, "belong to --csv"},
      {{"T.DBF", "--sqlite", "x.db", "--null", "N"}, "belong to --csv"},
      {{"T.DBF", "--schema", "--delimiter", ";"}, "belong to --csv"},
      {{"T.DBF", "--csv", "--schema"}, "--schema is written as text, or as JSON"},
      {{"T.DBF", "--columnar", "--fields", "A"}, "--fields is not used with --columnar"},
      {{"T.DBF", "--check", "--where", "A"}, "--check reads every record"},
      {{"T.DBF", "--csv", "--jsonl"}, "choose one of"},
  };
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tarsel::convert
