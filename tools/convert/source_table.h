#pragma once
// A table opened for conversion or checking: its version (refused when it is
// not read here), its records (services/tables/table.h, opened without a
// memo file), its memo file found beside it whatever the case of its name,
// and where Visual FoxPro keeps each field's null flag.
#include <optional>
#include <string>
#include <vector>

#include "services/tables/memo_reader.h"
#include "services/tables/table.h"
#include "services/tables/table_version.h"

namespace tarsel::convert {

struct SourceTable {
  std::string shown;  // the table's path as the user typed it
  std::filesystem::path path;  // where it was found
  tables::TableVersion version;
  tables::Table table;
  tables::MemoReader memo;      // open when the table has memo fields and the file was found
  std::string memo_shown;       // the memo file's path, in the form shown in messages
  bool memo_missing = false;    // memo fields, but no memo file beside the table
  std::string header_damage;    // why the header could not be read, when that is the failure
  bool unsupported = false;     // the failure is a version not read here
  int null_flags = -1;          // the hidden _NullFlags field, -1 when none
  std::vector<int> null_bit;    // per field: its bit in _NullFlags, -1 when it cannot be null
  std::vector<int> length_bit;  // per V field: the bit that says its length is in its last byte

  bool has_memo_fields() const;
  // True when `field` of `record` holds the null value.
  bool is_null(std::string_view record, int field) const;
  // The bytes of `field` of `record` that hold its value: a Visual FoxPro
  // varchar (V) whose length bit is set keeps its length in its last byte.
  std::string_view value_bytes(std::string_view record, int field) const;
};

// Opens `typed`. On failure returns false with `error` set to the message
// (without the program's name): the table cannot be opened, its version is
// not read here, or it is damaged beyond reading.
bool open_source(const std::string& typed, SourceTable& out, std::string& error);

// The file beside `path` whose name is `name` without regard to case (the
// exact name first), or nullopt.
std::optional<std::filesystem::path> find_beside(const std::filesystem::path& path, const std::string& name);

}  // namespace tarsel::convert
