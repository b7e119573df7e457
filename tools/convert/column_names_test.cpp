/*
 * Runs make_names_unique over a table of cases and checks the names it leaves as well as the text
 * renamed_text makes of the changes. The cases include names differing only in case, a number a
 * later field already uses, _DELETED with and without its reservation, and no columns.
 */
#include "tools/convert/column_names.h"

#include <gtest/gtest.h>

namespace tarsel::convert {
namespace {

TEST(ColumnNames, EveryNameIsUniqueWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> names;
    bool deleted_column;
    std::vector<std::string> unique;
    std::string_view said;
  };
  const Case kCases[] = {
      {{"Point_ID", "X", "Point_ID"}, true, {"Point_ID", "X", "Point_ID_2"}, "Point_ID as Point_ID_2"},
      {{"NAME", "name", "Name"}, true, {"NAME", "name_2", "Name_3"}, "name as name_2, Name as Name_3"},
      // A later field's own name is not taken by an earlier renaming.
      {{"A", "A", "a_2"}, true, {"A", "A_3", "a_2"}, "A as A_3"},
      {{"_DELETED", "B"}, true, {"_DELETED_2", "B"}, "_DELETED as _DELETED_2"},
      {{"_DELETED", "B"}, false, {"_DELETED", "B"}, ""},
      {{"A", "B"}, true, {"A", "B"}, ""},
      {{}, true, {}, ""},
  };
  for (const Case& c : kCases) {
    // The renaming works in place and the cases are const, so it gets a copy.
    std::vector<std::string> names = c.names;
    const std::vector<RenamedColumn> renamed = make_names_unique(names, c.deleted_column);
    EXPECT_EQ(names, c.unique) << c.said;
    EXPECT_EQ(renamed_text(renamed), c.said);
  }
}

}  // namespace
}  // namespace tarsel::convert
