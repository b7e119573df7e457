/*
 * Finds repeated names through a set of upper-case forms, numbers them, and words the changes as
 * one text.
 */
#include "tools/convert/column_names.h"

#include <set>

#include "services/tables/value.h"
#include "tools/convert/text_rows.h"
#include "util/ascii.h"

namespace tarsel::convert {

std::vector<RenamedColumn> make_names_unique(std::vector<std::string>& names, bool deleted_column) {
  std::set<std::string> taken;
  if (deleted_column) taken.insert(util::upper_ascii(kDeletedColumn));
  std::vector<bool> keeps(names.size());
  // Every field's own name is reserved before a number is tried; insert reports false for a
  // repeat.
  for (std::size_t i = 0; i < names.size(); ++i) keeps[i] = taken.insert(util::upper_ascii(names[i])).second;
  std::vector<RenamedColumn> renamed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (keeps[i]) continue;
    std::string name;
    // The insert both tests and reserves a candidate. With A, A, a_2 the second A finds A_2 taken
    // and becomes A_3.
    for (int n = 2; !taken.insert(util::upper_ascii(name = names[i] + "_" + std::to_string(n))).second; ++n) {
    }
    renamed.push_back({names[i], name});
    names[i] = std::move(name);
  }
  return renamed;
}

std::string renamed_text(const std::vector<RenamedColumn>& renamed) {
  std::string text;
  for (const RenamedColumn& r : renamed) text += (text.empty() ? "" : ", ") + r.from + " as " + r.to;
  return text;
}

}  // namespace tarsel::convert
