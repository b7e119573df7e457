#pragma once
// Index keys that are one field of the table, as is or in upper case
// ("catname", "reldate", "uppe(name)"): the index build reads them straight
// from the record bytes instead of evaluating the expression for each
// record, with the very bytes the evaluation gives (a text field's stored
// bytes, a to z upper-cased by uppe(); a date field's eight digits, or
// eight blanks when they are not a valid date).
#include <optional>
#include <string>
#include <string_view>

#include "services/tables/index_key.h"
#include "services/tables/table.h"

namespace tarsel::tables {

struct DirectKey {
  int field = -1;
  bool upper = false;
  KeyType type = KeyType::kText;
  std::size_t width = 0;
};

// The direct form of `expression` on `table`: a character field alone or
// in UPPE()/UPPER(), or a date field alone; nullopt for anything else.
std::optional<DirectKey> direct_key(std::string_view expression, const Table& table);

// Appends the key of `record` (a record of the table) to `out`.
void append_direct_key(const DirectKey& key, const Table& table, std::string_view record, std::string& out);

}  // namespace tarsel::tables
