#pragma once
// Where the decoded records of a conversion go, one row per record: a CSV
// or JSON Lines text (text_rows.h) or a SQLite table (sqlite_rows.h).
#include <vector>

#include "platform/status.h"
#include "tools/convert/record_cells.h"

namespace tarsel::convert {

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  virtual Status begin(const std::vector<Column>& columns) = 0;
  virtual Status row(const RecordCells& cells, bool deleted) = 0;
  virtual Status finish() = 0;
};

}  // namespace tarsel::convert
