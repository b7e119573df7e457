#pragma once
// A pending input field: where it stands, the value it edits, its picture
// and check, and how the edited value goes back to its variable.
#include <functional>
#include <string>

#include "services/tables/memory.h"
#include "services/tables/value.h"

namespace tarsel::screen {

struct InputField {
  int row = 0;
  int col = 0;
  std::string name;     // the variable's name, for the caller's use
  tables::Value value;  // the value shown and edited
  std::string picture;  // "!" (or "@!") turns letters to upper case
  std::string check;    // an expression text that must be true to leave the field; empty: none
  // Writes the edited value back to the variable; empty for a field that only shows a value.
  std::function<void(const tables::Value&)> assign;
};

// A field that only shows a value (nothing is written back).
InputField display_field(tables::Value value);
// A field on a memory value: it shows the value and writes the edited one back.
InputField memory_field(tables::Memory& memory, std::string_view name, std::string picture = {},
                        std::string check = {});

// The text a field shows: its value at the field's full width.
std::string field_text(const tables::Value& value);
bool picture_upper(std::string_view picture);

}  // namespace tarsel::screen
