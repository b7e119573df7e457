#pragma once
// The functions an expression may call. Names match without regard to case
// and may be shortened to their first four letters or more ("uppe",
// "SUBS", "repli"); names of four letters or fewer must be given whole.
#include <optional>
#include <span>
#include <string_view>

#include "services/tables/scope.h"
#include "services/tables/value.h"

namespace tarsel::tables {

enum class Function {
  kChr,
  kUpper,
  kTrim,
  kRtrim,
  kLtrim,
  kAlltrim,
  kSubstr,
  kLen,
  kSpace,
  kReplicate,
  kStr,
  kDtoc,
  kDtos,
  kType,
  kAt,
  kVal,
};

struct FunctionInfo {
  Function function;
  std::string_view name;  // full name, upper case
  int min_args;
  int max_args;
};

std::optional<FunctionInfo> find_function(std::string_view name);

// Calls the function on evaluated arguments (their count already checked
// against the function's limits). Throws ExpressionError on a wrong type.
Value call_function(Function function, std::span<Value> args, Scope& scope);

}  // namespace tarsel::tables
