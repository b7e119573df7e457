#pragma once
// Output column names that no two columns share, compared without regard
// to case as SQLite compares names: a second Point_ID becomes Point_ID_2
// (Point_ID_3 for a third, or the next number no column has), and a field
// named _DELETED gives way to the added _deleted column the same way. Every
// form of a conversion uses the same names.
#include <string>
#include <vector>

namespace tarsel::convert {

struct RenamedColumn {
  std::string from, to;
};

// Makes `names` unique in place, keeping the first of each; `deleted_column`
// reserves _deleted. Returns the names changed, in column order.
std::vector<RenamedColumn> make_names_unique(std::vector<std::string>& names, bool deleted_column);

// "Point_ID as Point_ID_2, _DELETED as _DELETED_2", for the one note to the user.
std::string renamed_text(const std::vector<RenamedColumn>& renamed);

}  // namespace tarsel::convert
