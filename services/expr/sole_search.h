#pragma once
// An expression that is one search of a join of fields ("x $ a+b+c" or
// "x $ uppe(a+b+c)", every name a text field) for a text that is the same
// for every record (a literal or a memory value). Its test of a record is
// exactly occurs_in_join(needle, the parts' bytes, upper_case), and it
// never fails: a pass may answer it without evaluating the expression.
#include <string>
#include <vector>

namespace tarsel::tables {

struct SoleSearch {
  struct Part {
    int slot = -1;     // a field slot of the scope, or -1 for `text`
    std::string text;  // a fixed text of the join
  };
  std::string needle;
  bool upper_case = false;
  std::vector<Part> parts;  // in join order
};

}  // namespace tarsel::tables
