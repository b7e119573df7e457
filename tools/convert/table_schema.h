#pragma once
// --schema: the table's field list without its records: for each field its
// name, type, length and decimals, the column it becomes (its name made
// unique, or left out) and that column's type in SQLite and in JSON. As
// aligned text, or as one JSON object on one line (with --jsonl):
//   {"table":"T.DBF","version":"83h","family":"dBASE III","records":60,
//    "fields":[{"name":"NAME","type":"C","length":30,"decimals":0,
//               "column":"NAME","sqlite":"TEXT","json":"string"},...]}
// A column left out has null as its column and types.
#include <string>

#include "tools/convert/record_cells.h"
#include "tools/convert/source_table.h"

namespace tarsel::convert {

std::string schema_text(const SourceTable& source, const RecordCells& cells);
std::string schema_json(const SourceTable& source, const RecordCells& cells);

// The JSON type of a column's values: "string", "number" or "boolean".
std::string_view json_type(const Column& column);

}  // namespace tarsel::convert
