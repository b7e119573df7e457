#pragma once
// The table browse DBEDIT(top, left, bottom, right, columns, "", pictures,
// headings) without a key handler: the current work area's records in the
// active order and under its filter, one per row, one column per expression
// (evaluated for every row shown), under the headings (the expression texts
// when none are given). The headings stand on the top row with a rule below
// them; columns are parted by a vertical line.
//
// Keys: Up, Down, PgUp, PgDn; Left, Right move the column; Home and End go to
// the first and last visible column; Ctrl+Home and Ctrl+End to the first and
// last column; Ctrl+Left and Ctrl+Right pan; Ctrl+PgUp and Ctrl+PgDn go to
// the first and last record. Enter or Esc ends the browse (the last key
// tells which); every other key is ignored. The table is left on the
// highlighted record.
#include <string>
#include <vector>

#include "services/screen/console.h"
#include "services/tables/database.h"

namespace tarsel::screen {

void DBEDIT(Console& console, tables::Database& db, int top, int left, int bottom, int right,
            const std::vector<std::string>& columns, const std::vector<std::string>& headings = {});

}  // namespace tarsel::screen
