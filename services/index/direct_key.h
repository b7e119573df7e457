#pragma once
// Index keys that are fields of the table, as they are or in upper case
// ("catname", "reldate", "uppe(name)", "type+catname"): the index build reads them straight
// from the record bytes instead of evaluating the expression for each
// record, with the very bytes the evaluation gives (a text field's stored
// bytes, a to z upper-cased by uppe(); a date field's eight digits, or
// eight blanks when they are not a valid date; a number as the table
// decodes it, in its key form).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/index/index_key.h"
#include "services/tables/table.h"

namespace tarsel::tables {

struct DirectKey {
  struct Part {
    int field = -1;
    bool upper = false;
  };
  std::vector<Part> parts;  // joined in this order
  KeyType type = KeyType::kText;
  std::size_t width = 0;
};

// The direct form of `expression` on `table`: character fields, each alone
// or in UPPE()/UPPER(), joined by "+" ("type+catname"), or a date or
// numeric field alone; nullopt for anything else.
std::optional<DirectKey> direct_key(std::string_view expression, const Table& table);

// Writes the key of `record` (a record of the table), key.width bytes, at `out`.
void write_direct_key(const DirectKey& key, const Table& table, std::string_view record, char* out);
// Appends the key of `record` to `out`.
void append_direct_key(const DirectKey& key, const Table& table, std::string_view record, std::string& out);

}  // namespace tarsel::tables
