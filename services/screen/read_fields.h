#pragma once
// Reading the pending input fields: the user edits them in order. A field is
// left only with Enter or by typing its last character; the cursor keys,
// Tab, PgUp, PgDn and Ctrl+W never leave it (see FieldEditor for the
// editing keys).
// The value goes back to its variable as the field is left; a value that is
// not valid (an impossible date) or whose check expression is false keeps
// the user in the field. Esc ends the read at once, keeping the variables
// as they are (last key 27). Afterwards the pending list is empty.
#include "services/screen/console.h"
#include "services/tables/scope.h"

namespace tarsel::screen {

// True when the read ended by leaving the fields, false when Esc ended it.
bool read_fields(Console& console, tables::Scope& scope);

}  // namespace tarsel::screen
